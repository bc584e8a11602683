#pragma once
// Sizes, positions and monitors as the toolkit-free parts of the shell see them.

#include <cstdint>
#include <optional>
#include <string>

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

struct LogicalSize {
  double width = 0;
  double height = 0;
};

struct LogicalPosition {
  double x = 0;
  double y = 0;
};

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

enum class Theme { Light, Dark };

struct Rgba {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

}  // namespace mv::platform
