#include "window/placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mv {

platform::LogicalSize clampSize(platform::LogicalSize size, const SizeConstraints& constraints) {
  if (constraints.min) {
    size.width = std::max(size.width, constraints.min->width);
    size.height = std::max(size.height, constraints.min->height);
  }
  if (constraints.max) {
    size.width = std::min(size.width, constraints.max->width);
    size.height = std::min(size.height, constraints.max->height);
  }
  return size;
}

platform::PhysicalPosition centredPosition(const platform::Monitor& monitor, platform::LogicalSize size,
                                           const SizeConstraints& constraints) {
  const auto clamped = clampSize(size, constraints);
  const auto width = static_cast<std::int64_t>(std::lround(clamped.width * monitor.scaleFactor));
  const auto height = static_cast<std::int64_t>(std::lround(clamped.height * monitor.scaleFactor));
  const auto& area = monitor.workArea;
  // Integer halves: C++ division truncates toward zero, so a window larger than the work area would round
  // up; floor division keeps "rounded down" for negative differences too.
  auto half = [](std::int64_t difference) {
    return difference >= 0 ? difference / 2 : -((-difference + 1) / 2);
  };
  return {static_cast<std::int32_t>(area.position.x + half(static_cast<std::int64_t>(area.size.width) - width)),
          static_cast<std::int32_t>(area.position.y + half(static_cast<std::int64_t>(area.size.height) - height))};
}

}  // namespace mv
