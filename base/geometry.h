#pragma once
// Sizes, positions, colours and the theme: plain values shared by the configuration and the platform.

#include <cstdint>

namespace mv {

struct LogicalSize {
  double width = 0;
  double height = 0;
};

struct LogicalPosition {
  double x = 0;
  double y = 0;
};

struct Rgba {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

enum class Theme { Light, Dark };

}  // namespace mv
