#pragma once
// The JSON shapes of sizes, positions and monitors that window and web view commands take and give.

#include "base/result.h"
#include "bridge/core/command.h"
#include "platform/geometry.h"

namespace mv::bridge {

// { "Physical": { width, height } } or { "Logical": { width, height } }, as logical points at `scale`.
Result<platform::LogicalSize> sizeArgument(const Json& value, double scale);
// { "Physical": { x, y } } or { "Logical": { x, y } }, as physical pixels at `scale`.
Result<platform::PhysicalPosition> positionArgument(const Json& value, double scale);

Json sizeJson(const platform::PhysicalSize& size);
Json positionJson(const platform::PhysicalPosition& position);
Json monitorJson(const platform::Monitor& monitor);

}  // namespace mv::bridge
