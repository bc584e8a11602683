#pragma once
// Sizes, positions and monitors as the toolkit-free parts of the shell see them.

#include <cstdint>
#include <optional>
#include <string>

#include "base/geometry.h"

namespace mv::platform {

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

using mv::LogicalPosition;
using mv::LogicalSize;
using mv::Rgba;
using mv::Theme;

struct PhysicalRect {
  PhysicalPosition position;
  PhysicalSize size;
  bool operator==(const PhysicalRect&) const = default;
};

struct Monitor {
  std::optional<std::string> name;
  PhysicalSize size;
  PhysicalPosition position;
  // The part not taken by panels and docks.
  PhysicalRect workArea;
  double scaleFactor = 1.0;
};

}  // namespace mv::platform
