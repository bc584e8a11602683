/*
 * Tests how an image argument is read. A number is looked up as an image handle in the given
 * table. An object with rgba, width and height builds a new image whose byte count must equal
 * width × height × 4. Paths and bare byte arrays are refused, each with its own text.
 */
#include <gtest/gtest.h>

#include "bridge/commands/image_commands.h"

namespace mv::bridge {
namespace {

TEST(ImageArgument, HandlesDataAndRefusals) {
  HandleTable images;
  // 16 bytes exactly fill a 2×2 RGBA image.
  const HandleId kept = images.add(std::make_shared<Image>(Bytes(16, 9), 2, 2));

  auto byHandle = imageArgument(Json(kept), images);
  ASSERT_TRUE(byHandle);
  EXPECT_EQ((*byHandle)->width(), 2u);
  auto byData = imageArgument(Json::parse(R"({"rgba": [1, 2, 3, 4], "width": 1, "height": 1})"), images);
  ASSERT_TRUE(byData);
  EXPECT_EQ((*byData)->rgba(), (Bytes{1, 2, 3, 4}));

  const std::pair<Json, std::string> refused[] = {
      {Json("/icons/app.png"), "expected RGBA image data, found a file path"},
      {Json::parse("[1, 2, 3, 4]"), "expected RGBA image data, found raw bytes"},
      {Json(kept + 1), invalidResourceText(kept + 1)},
      {Json::parse(R"({"rgba": [1, 2, 3], "width": 1, "height": 1})"),
       "expected 4 bytes for a 1x1 image, found 3"},
      {Json::parse(R"({"width": 1, "height": 1})"), "`rgba`: invalid type: null, expected a sequence"},
  };
  for (const auto& [value, text] : refused) {
    auto image = imageArgument(value, images);
    ASSERT_FALSE(image) << value.dump();
    EXPECT_EQ(image.error(), text) << value.dump();
  }
}

}  // namespace
}  // namespace mv::bridge
