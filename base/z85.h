#pragma once
// Z85 (ZeroMQ RFC 32): 4 bytes to 5 printable characters.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace mv::z85 {

// Input length must be a multiple of 4.
Result<std::string> encode(std::span<const std::uint8_t> bytes);
// Input length must be a multiple of 5 and every character in the alphabet.
Result<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace mv::z85
