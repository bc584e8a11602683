#pragma once
// The URL Standard's percent-encode sets and percent-decoding. Inputs are UTF-8, so encoding a code
// point is encoding each of its bytes; every byte above 0x7E is in every set.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mv::url {

class EncodeSet {
 public:
  constexpr bool has(unsigned char c) const { return (bits_[c >> 6] >> (c & 63)) & 1; }
  constexpr EncodeSet with(std::string_view chars) const {
    EncodeSet s = *this;
    for (char ch : chars) s.add(static_cast<unsigned char>(ch));
    return s;
  }
  static constexpr EncodeSet c0Control() {
    EncodeSet s;
    for (int c = 0; c < 0x20; ++c) s.add(static_cast<unsigned char>(c));
    for (int c = 0x7F; c < 0x100; ++c) s.add(static_cast<unsigned char>(c));
    return s;
  }

 private:
  constexpr void add(unsigned char c) { bits_[c >> 6] |= uint64_t{1} << (c & 63); }
  std::array<uint64_t, 4> bits_{};
};

inline constexpr EncodeSet kC0ControlSet = EncodeSet::c0Control();
inline constexpr EncodeSet kFragmentSet = kC0ControlSet.with(" \"<>`");
inline constexpr EncodeSet kQuerySet = kC0ControlSet.with(" \"#<>");
inline constexpr EncodeSet kSpecialQuerySet = kQuerySet.with("'");
inline constexpr EncodeSet kPathSet = kQuerySet.with("?^`{}");
inline constexpr EncodeSet kUserinfoSet = kPathSet.with("/:;=@[\\]|");
inline constexpr EncodeSet kComponentSet = kUserinfoSet.with("$%&+,");

inline void appendEncoded(std::string& out, unsigned char c, const EncodeSet& set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (set.has(c)) {
    const char enc[3] = {'%', kHex[c >> 4], kHex[c & 15]};
    out.append(enc, 3);
  } else {
    out.push_back(static_cast<char>(c));
  }
}

// Copies runs that need no encoding in one piece.
inline void appendEncoded(std::string& out, std::string_view in, const EncodeSet& set) {
  size_t start = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (!set.has(c)) continue;
    out.append(in.data() + start, i - start);
    appendEncoded(out, c, set);
    start = i + 1;
  }
  out.append(in.data() + start, in.size() - start);
}

inline int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XY" with two hex digits becomes the byte; any other '%' stays as it is.
std::string percentDecode(std::string_view in);

}  // namespace mv::url
