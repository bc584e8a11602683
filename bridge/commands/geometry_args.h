#pragma once
// The JSON shapes of sizes, positions, monitors and themes that the core commands take and give.

#include <optional>
#include <variant>

#include "base/result.h"
#include "bridge/core/command.h"
#include "platform/geometry.h"

namespace mv::bridge {

// {"Physical": {"width", "height"}} in pixels or {"Logical": {"width", "height"}} in points.
using SizeArgument = std::variant<platform::PhysicalSize, LogicalSize>;
// {"Physical": {"x", "y"}} in pixels or {"Logical": {"x", "y"}} in points.
using PositionArgument = std::variant<platform::PhysicalPosition, LogicalPosition>;

// The error is the decoder's detail, to be named by Args::error.
Result<SizeArgument> parseSizeArgument(const Json& value);
Result<PositionArgument> parsePositionArgument(const Json& value);
LogicalSize toLogical(const SizeArgument& size, double scaleFactor);
platform::PhysicalPosition toPhysical(const PositionArgument& position, double scaleFactor);

// "light", "dark", or null for the system's.
Result<std::optional<Theme>> parseThemeArgument(const Json& value);

Json sizeJson(const platform::PhysicalSize& size);
Json positionJson(const platform::PhysicalPosition& position);
Json monitorJson(const platform::Monitor& monitor);

}  // namespace mv::bridge
