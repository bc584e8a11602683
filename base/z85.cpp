/*
 * Converts between bytes and Z85 text, four bytes to five characters, using an 85-character
 * alphabet and a reverse table built at compile time. Both directions refuse input whose length is
 * not a whole number of groups.
 */
#include "base/z85.h"

#include <array>

namespace mv::z85 {
namespace {

constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// Every byte outside the alphabet maps to -1, which decode treats as an invalid character.
constexpr std::array<std::int8_t, 256> makeDecodeTable() {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<std::uint8_t>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr auto kDecode = makeDecodeTable();

}  // namespace

Result<std::string> encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) return fail("z85 input length is not a multiple of 4");
  std::string out(bytes.size() / 4 * 5, '\0');
  auto* dst = out.data();
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                          (std::uint32_t{bytes[i + 2]} << 8) | bytes[i + 3];
    // Digits are written from the last position back, so the most significant base-85 digit comes
    // first; bytes 00 00 00 01 give "00001".
    for (int k = 4; k >= 0; --k) {
      dst[k] = kAlphabet[value % 85];
      value /= 85;
    }
    dst += 5;
  }
  return out;
}

Result<std::vector<std::uint8_t>> decode(std::string_view text) {
  if (text.size() % 5 != 0) return fail("z85 input length is not a multiple of 5");
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 5 * 4);
  for (std::size_t i = 0; i < text.size(); i += 5) {
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < 5; ++k) {
      const auto digit = kDecode[static_cast<std::uint8_t>(text[i + k])];
      if (digit < 0) return fail("z85 input has a character outside the alphabet");
      value = value * 85 + static_cast<std::uint64_t>(digit);
    }
    // Five base-85 digits can reach 85^5 - 1 = 4437053124, which is above 2^32 - 1, so a group of
    // characters that are all in the alphabet can still be out of range.
    if (value > 0xFFFFFFFFu) return fail("z85 group exceeds 32 bits");
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  return out;
}

}  // namespace mv::z85
