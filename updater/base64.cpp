/*
 * Converts between bytes and padded standard base64, and checks UTF-8. A compile-time table maps
 * each byte to its alphabet index. The decoder checks symbols, length and padding before it shifts
 * 6-bit values into bytes, and the encoder packs three bytes into four symbols.
 */
#include "updater/base64.h"

#include <array>

namespace mv::updater {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every byte starts at -1 and only the 64 alphabet characters get an index, so '=' and any foreign
// byte read as negative.
constexpr std::array<int, 256> makeTable() {
  std::array<int, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
  return t;
}
constexpr std::array<int, 256> kTable = makeTable();

std::string invalidSymbol(unsigned char byte, std::size_t offset) {
  return "Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".";
}

}  // namespace

Result<Bytes> base64Decode(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t padding = 0;
  while (padding < n && padding < 2 && text[n - 1 - padding] == '=') ++padding;
  const std::size_t symbols = n - padding;
  // Every symbol before the padding must belong to the alphabet ('=' there is misplaced padding).
  for (std::size_t i = 0; i < symbols; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (kTable[c] < 0) return fail(c == '=' ? std::string("Invalid padding") : invalidSymbol(c, i));
  }
  if (n % 4 != 0) {
    // An unpadded text with one spare symbol, such as "TWFuT", is too short to hold another byte,
    // because a symbol carries only six bits. Any other length that is not a multiple of four has
    // missing or extra padding.
    if (padding == 0 && symbols % 4 == 1) return fail("Invalid input length: " + std::to_string(n));
    return fail("Invalid padding");
  }
  if (padding > 0 && symbols % 4 == 0) return fail("Invalid padding");

  Bytes out;
  out.reserve(symbols / 4 * 3 + 2);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < symbols; ++i) {
    // Each symbol adds six bits, and once eight are held the top byte is emitted and masked off.
    // For "TWE=" (19, 22, 4) the second symbol gives 1238, which emits 77 and keeps 6. The third
    // gives 388, which emits 97 and leaves 0 in two bits.
    acc = (acc << 6) | static_cast<std::uint32_t>(kTable[static_cast<unsigned char>(text[i])]);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits));
      acc &= (1u << bits) - 1;
    }
  }
  // Leftover bits of the last symbol must be zero, or two texts would decode to the same bytes.
  if (bits > 0 && acc != 0) {
    const std::size_t last = symbols - 1;
    return fail("Invalid last symbol " + std::to_string(static_cast<unsigned char>(text[last])) + ", offset " +
                std::to_string(last) + ".");
  }
  return out;
}

std::string base64Encode(const std::uint8_t* data, std::size_t size) {
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // A one-byte tail gives two symbols and "==", and a two-byte tail gives three symbols and "=".
  // Their unused low bits are zero, as the decoder demands.
  if (size - i == 1) {
    const std::uint32_t v = data[i] << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (size - i == 2) {
    const std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

bool isValidUtf8(const std::uint8_t* data, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t c = data[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    std::uint32_t cp = 0;
    // The lead byte fixes the sequence length and its payload bits. A lone continuation byte
    // (10xxxxxx) or a lead of 11111xxx is refused.
    if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
    else return false;
    if (i + len > size) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((data[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (data[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
    // For example, C0 80 decodes to 0 in two bytes and is overlong, and ED A0 80 decodes to
    // U+D800, a surrogate.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace mv::updater
