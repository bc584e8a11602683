#pragma once
// Standard base64 ("+" and "/", "=" padding required) as minisign files and update manifests use it.
// Decoding is strict and says what is wrong: "Invalid symbol 33, offset 4.", "Invalid padding", ...

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace mv::updater {

using Bytes = std::vector<std::uint8_t>;

Result<Bytes> base64Decode(std::string_view text);
std::string base64Encode(const std::uint8_t* data, std::size_t size);
inline std::string base64Encode(std::string_view text) {
  return base64Encode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

bool isValidUtf8(const std::uint8_t* data, std::size_t size);

}  // namespace mv::updater
