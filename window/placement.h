#pragma once
// Where a new window goes: centring on a monitor's work area with integer arithmetic.

#include <optional>

#include "platform/geometry.h"

namespace mv {

struct SizeConstraints {
  std::optional<platform::LogicalSize> min;
  std::optional<platform::LogicalSize> max;
};

// The configured size clamped to the constraints.
platform::LogicalSize clampSize(platform::LogicalSize size, const SizeConstraints& constraints);

// Work-area origin plus half of (work-area size - window size), each half rounded down; the window size
// is the clamped logical size times the monitor's scale factor, in physical pixels.
platform::PhysicalPosition centredPosition(const platform::Monitor& monitor, platform::LogicalSize size,
                                           const SizeConstraints& constraints);

}  // namespace mv
