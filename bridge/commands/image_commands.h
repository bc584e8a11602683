#pragma once
// "image": RGBA images kept in the calling web view's handle table.

#include <cstdint>
#include <string_view>

#include "bridge/core/command.h"
#include "bridge/core/handle_table.h"

namespace mv::bridge {

class Image final : public Resource {
 public:
  Image(Bytes rgba, std::uint32_t width, std::uint32_t height)
      : rgba_(std::move(rgba)), width_(width), height_(height) {}
  std::string_view typeName() const override { return "Image"; }
  const Bytes& rgba() const { return rgba_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

 private:
  const Bytes rgba_;
  const std::uint32_t width_;
  const std::uint32_t height_;
};

// An image of width × height pixels needs exactly 4 bytes a pixel; the error names the counts.
Result<std::shared_ptr<Image>> makeImage(Bytes rgba, std::uint32_t width, std::uint32_t height);

// An image argument: the handle of a kept image, or { "rgba", "width", "height" }. A path string or raw
// bytes fail with "expected RGBA image data, found a file path" / "... found raw bytes".
Result<std::shared_ptr<Image>> imageArgument(const Json& value, const HandleTable& images);

inline constexpr std::string_view kImageDecodingUnavailable = "image decoding is not available in this build";

CommandGroup imageCommandGroup();

}  // namespace mv::bridge
