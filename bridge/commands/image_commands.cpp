/*
 * Implements the "image" command group and the helpers that make and find RGBA images. makeImage
 * checks the byte count of every image. Images made by commands are stored in the calling web
 * view's handle table, where later calls find them by the numeric "rid" handle. imageArgument lets
 * other commands take either such a handle or inline RGBA data. Decoding from encoded bytes or
 * from a path is not offered, and those two commands always fail with a fixed message.
 */
#include "bridge/commands/image_commands.h"

#include "bridge/core/args.h"
#include "bridge/core/bridge_env.h"

namespace mv::bridge {

namespace {

// Reads "rid" and looks up an Image in the calling web view's table, passing any lookup error
// through unchanged.
Result<std::shared_ptr<Image>> imageOf(const CommandCall& call) {
  auto rid = Args(call).get<HandleId>("rid");
  if (!rid) return fail(std::move(rid).error());
  return call.env->handles().webview(call.webviewLabel)->get<Image>(*rid);
}

Result<Json> newImage(const CommandCall& call) {
  Args args(call);
  auto rgba = args.get<Bytes>("rgba");
  if (!rgba) return fail(std::move(rgba).error());
  auto width = args.get<std::uint32_t>("width");
  if (!width) return fail(std::move(width).error());
  auto height = args.get<std::uint32_t>("height");
  if (!height) return fail(std::move(height).error());
  auto image = makeImage(std::move(*rgba), *width, *height);
  // A size mismatch is reported against the rgba argument, since the byte count is what disagrees.
  if (!image) return fail(args.error("rgba", image.error()));
  return Json(call.env->handles().webview(call.webviewLabel)->add(std::move(*image)));
}

}  // namespace

Result<std::shared_ptr<Image>> makeImage(Bytes rgba, std::uint32_t width, std::uint32_t height) {
  // The product is taken in 64 bits so large dimensions cannot wrap: 65536 × 65536 × 4 is 2^34,
  // beyond 32 bits.
  const std::uint64_t expected = std::uint64_t{width} * height * 4;
  if (rgba.size() != expected) {
    return fail("expected " + std::to_string(expected) + " bytes for a " + std::to_string(width) + "x" +
                std::to_string(height) + " image, found " + std::to_string(rgba.size()));
  }
  return std::make_shared<Image>(std::move(rgba), width, height);
}

Result<std::shared_ptr<Image>> imageArgument(const Json& value, const HandleTable& images) {
  // These checks run first, so a path or byte array gets a message naming what was given rather
  // than a generic type error.
  if (value.is_string()) return fail("expected RGBA image data, found a file path");
  if (value.is_array()) return fail("expected RGBA image data, found raw bytes");
  // A number is a handle, looked up in the given table, so the image must already be stored there.
  if (value.is_number()) {
    auto rid = decodeJson<HandleId>(value);
    if (!rid) return fail(std::move(rid).error());
    return images.get<Image>(*rid);
  }
  if (!value.is_object()) return fail(detail::typeError(value, "RGBA image data or an image handle"));
  // A missing field is read as a null Json, which then fails decoding with the field's name put
  // before the error.
  auto rgba = decodeJson<Bytes>(value.value("rgba", Json()));
  if (!rgba) return fail("`rgba`: " + rgba.error());
  auto width = decodeJson<std::uint32_t>(value.value("width", Json()));
  if (!width) return fail("`width`: " + width.error());
  auto height = decodeJson<std::uint32_t>(value.value("height", Json()));
  if (!height) return fail("`height`: " + height.error());
  return makeImage(std::move(*rgba), *width, *height);
}

CommandGroup imageCommandGroup() {
  CommandGroup group("image");
  const ValueHandler undecodable = [](const CommandCall&) -> Result<Json> {
    return fail(std::string(kImageDecodingUnavailable));
  };
  // Every command in this group is registered async, unlike the app group.
  group.async("new", ValueHandler(newImage))
      .async("from_bytes", undecodable)
      .async("from_path", undecodable)
      .async("rgba", ValueHandler([](const CommandCall& call) -> Result<Json> {
               auto image = imageOf(call);
               if (!image) return fail(std::move(image).error());
               return Json((*image)->rgba());
             }))
      .async("size", ValueHandler([](const CommandCall& call) -> Result<Json> {
               auto image = imageOf(call);
               if (!image) return fail(std::move(image).error());
               return Json{{"width", (*image)->width()}, {"height", (*image)->height()}};
             }));
  return group;
}

}  // namespace mv::bridge
