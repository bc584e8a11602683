/*
 * Tests how serialised size and position arguments are converted. Each argument is a single-key
 * map tagged Logical or Physical and is read at a scale factor: sizes come out in logical units
 * and positions in physical units. It also checks the error texts for malformed shapes.
 */
#include "bridge/commands/geometry_args.h"

#include <gtest/gtest.h>

namespace mv::bridge {
namespace {

TEST(GeometryArgs, SizesAndPositionsAtAScale) {
  auto logical = sizeArgument(Json::parse(R"({"Logical": {"width": 640, "height": 480}})"), 2);
  ASSERT_TRUE(logical);
  EXPECT_EQ(logical->width, 640);
  auto physical = sizeArgument(Json::parse(R"({"Physical": {"width": 640, "height": 480}})"), 2);
  ASSERT_TRUE(physical);
  // A physical size is divided by the scale: 640 / 2 = 320.
  EXPECT_EQ(physical->width, 320);
  EXPECT_EQ(physical->height, 240);

  auto at = positionArgument(Json::parse(R"({"Logical": {"x": 10.4, "y": -3}})"), 2);
  ASSERT_TRUE(at);
  // A logical position is multiplied by the scale and rounded: 10.4 × 2 = 20.8 gives 21, and -3 ×
  // 2 gives -6.
  EXPECT_EQ(at->x, 21);
  EXPECT_EQ(at->y, -6);
  EXPECT_EQ(positionArgument(Json::parse(R"({"Physical": {"x": 7, "y": 8}})"), 2)->x, 7);
}

TEST(GeometryArgs, MalformedShapes) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"Huge": {"width": 1, "height": 1}})", "unknown variant `Huge`, expected `Physical` or `Logical`"},
      {R"({"Logical": {"width": 1}})", "missing field `height`"},
      {R"({"Logical": {"width": "1", "height": 1}})", "invalid type for field `width`, expected a number"},
      {R"({"Logical": {"width": 1, "height": 1}, "Physical": {}})", "expected a map with one key `Physical` or `Logical`"},
      {R"([1, 2])", "expected a map with one key `Physical` or `Logical`"},
      {R"({"Physical": {"width": -1, "height": 1}})", "a size cannot be negative"},
  };
  // The map must have exactly one key, so a second key fails even when the first variant is valid.
  for (const auto& [json, text] : cases) EXPECT_EQ(sizeArgument(Json::parse(json), 1).error(), text) << json;
}

}  // namespace
}  // namespace mv::bridge
