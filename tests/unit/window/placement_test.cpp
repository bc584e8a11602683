#include "window/placement.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

platform::Monitor monitor(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h, double scale) {
  platform::Monitor m;
  m.scaleFactor = scale;
  m.workArea = {{x, y}, {w, h}};
  return m;
}

TEST(Centring, IntegerHalvesOfTheWorkArea) {
  struct Case {
    platform::Monitor monitor;
    platform::LogicalSize size;
    SizeConstraints constraints;
    platform::PhysicalPosition expected;
  };
  const SizeConstraints shipped{platform::LogicalSize{900, 600}, std::nullopt};
  const std::vector<Case> cases{
      {monitor(0, 0, 1920, 1080, 1), {1280, 800}, shipped, {320, 140}},
      // Odd differences round down; a work area offset by a panel moves the origin.
      {monitor(0, 27, 1919, 1053, 1), {1280, 800}, shipped, {319, 27 + 126}},
      // Scale 2: the size doubles in physical pixels.
      {monitor(0, 0, 3840, 2160, 2), {1280, 800}, shipped, {640, 280}},
      // Smaller than the minimum: the minimum is centred.
      {monitor(100, 0, 1920, 1080, 1), {400, 300}, shipped, {100 + 510, 240}},
      // Larger than the work area: negative halves still round down.
      {monitor(0, 0, 1001, 700, 1), {1280, 800}, {}, {-140, -50}},
      {monitor(0, 0, 1000, 700, 1), {1001, 800}, {std::nullopt, platform::LogicalSize{2000, 701}}, {-1, -1}},
  };
  for (const auto& c : cases) {
    const auto at = centredPosition(c.monitor, c.size, c.constraints);
    EXPECT_EQ(at, c.expected) << at.x << "," << at.y;
  }
}

}  // namespace
}  // namespace mv
