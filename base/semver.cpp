/*
 * Parses, prints and orders semantic versions. parse walks the text with a Reader: three
 * dot-separated numbers, then an optional '-' pre-release list and an optional '+' build list,
 * each read by identifiers. Anything left over fails with a message naming the offending character
 * or byte. Identifiers are stored as text, and the comparisons recognise numeric ones through
 * compareNumeric, which handles digit strings of any length. toString joins the parts back
 * together, and operator<=> compares the numbers, then the pre-release list, then the build
 * metadata.
 */
#include "base/semver.h"

#include <algorithm>
#include <limits>

namespace mv {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isIdentifierChar(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
// An empty identifier is never numeric.
bool isNumeric(std::string_view id) { return !id.empty() && std::all_of(id.begin(), id.end(), isDigit); }

// Names a character for error messages. Control characters, DEL and non-ASCII bytes are shown as
// two hex digits, such as "byte 0xC3".
std::string describe(char c) {
  if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || static_cast<unsigned char>(c) >= 0x80) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(c);
    return std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 0xF];
  }
  return std::string("character '") + c + "'";
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool atEnd() const { return pos_ == text_.size(); }
  char peek() const { return text_[pos_]; }
  void advance() { ++pos_; }

  // Accumulates digits and checks before each step that value*10 + digit still fits in 64 bits.
  // The leading-zero check runs after the whole run of digits, so "0" passes and "01" fails.
  Result<std::uint64_t> number(const char* part) {
    if (atEnd()) return fail(std::string("unexpected end of input while parsing ") + part + " version number");
    if (!isDigit(peek())) return fail("unexpected " + describe(peek()) + " while parsing " + part + " version number");
    const std::size_t start = pos_;
    std::uint64_t value = 0;
    while (!atEnd() && isDigit(peek())) {
      const auto digit = static_cast<std::uint64_t>(peek() - '0');
      // value > (max - digit) / 10 holds exactly when value*10 + digit would exceed the 64-bit
      // maximum.
      if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
        return fail(std::string("value of ") + part + " version number exceeds 18446744073709551615");
      value = value * 10 + digit;
      advance();
    }
    if (pos_ - start > 1 && text_[start] == '0') return fail(std::string("invalid leading zero in ") + part + " version number");
    return value;
  }

  // Dot-separated identifiers up to the next '+' or the end.
  Result<std::vector<std::string>> identifiers(const char* what, bool forbidLeadingZero) {
    std::vector<std::string> out;
    while (true) {
      const std::size_t start = pos_;
      while (!atEnd() && isIdentifierChar(peek())) advance();
      std::string_view id = text_.substr(start, pos_ - start);
      // An empty segment comes from a doubled or trailing '.' or from nothing after '-' or '+'. A
      // character outside [0-9A-Za-z-] gets its own message naming it.
      if (id.empty()) {
        if (atEnd() || peek() == '.' || peek() == '+')
          return fail(std::string("empty identifier segment in ") + what);
        return fail("unexpected " + describe(peek()) + " in " + what);
      }
      // The leading-zero rule applies only to purely numeric pre-release identifiers; "0a" passes,
      // and build metadata such as "007" is kept as written.
      if (forbidLeadingZero && id.size() > 1 && id[0] == '0' && isNumeric(id))
        return fail(std::string("invalid leading zero in ") + what);
      out.emplace_back(id);
      // Stops at any character other than '.'; parse then decides whether that character may
      // follow, such as '+' or the end.
      if (atEnd() || peek() != '.') return out;
      advance();
    }
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Numeric identifiers of any length, compared by value; leading zeros do not count.
std::strong_ordering compareNumeric(std::string_view a, std::string_view b) {
  // Leading zeros are stripped; an all-zero string such as "0" or "00" becomes empty, so such
  // strings compare equal.
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  // After stripping, the longer string is the larger number. Equal lengths compare as text, which
  // matches numeric order for digits: "10" > "9" by length, and "12" < "13" by text.
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

std::strong_ordering comparePreRelease(const std::string& a, const std::string& b) {
  const bool aNum = isNumeric(a);
  const bool bNum = isNumeric(b);
  if (aNum && bNum) return compareNumeric(a, b);
  // Numeric identifiers rank below alphanumeric ones, and two alphanumeric identifiers compare by
  // ASCII.
  if (aNum != bNum) return aNum ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

// Equal values written with more digits (leading zeros) rank higher, so only identical text is equal.
std::strong_ordering compareBuild(const std::string& a, const std::string& b) {
  const bool aNum = isNumeric(a);
  const bool bNum = isNumeric(b);
  if (aNum && bNum) {
    if (auto byValue = compareNumeric(a, b); byValue != 0) return byValue;
    // For equal values the one with more digits ranks higher, so "007" > "7".
    return a.size() <=> b.size();
  }
  if (aNum != bNum) return aNum ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

template <class Compare>
std::strong_ordering compareLists(const std::vector<std::string>& a, const std::vector<std::string>& b, Compare cmp) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (auto c = cmp(a[i], b[i]); c != 0) return c;
  // When the shared prefix is equal, the longer list ranks higher: "alpha" < "alpha.1", and no
  // build metadata ranks below any.
  return a.size() <=> b.size();
}

void appendJoined(std::string& out, const std::vector<std::string>& ids) {
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += '.';
    out += ids[i];
  }
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
  if (text.empty()) return fail("empty string, expected a semantic version");
  Reader in(text);
  SemVer v;
  const char* parts[] = {"major", "minor", "patch"};
  // Pointers to the three number fields let one loop fill major, minor and patch in order.
  std::uint64_t* fields[] = {&v.major_, &v.minor_, &v.patch_};
  for (int i = 0; i < 3; ++i) {
    auto n = in.number(parts[i]);
    if (!n) return fail(std::move(n).error());
    *fields[i] = *n;
    if (i < 2) {
      // The error names the part that was still expected, so "1.2" reports the patch number.
      if (in.atEnd()) return fail(std::string("unexpected end of input while parsing ") + parts[i + 1] + " version number");
      if (in.peek() != '.') return fail("unexpected " + describe(in.peek()) + " after " + parts[i] + " version number, expected '.'");
      in.advance();
    }
  }
  if (!in.atEnd() && in.peek() == '-') {
    in.advance();
    auto ids = in.identifiers("pre-release identifier", true);
    if (!ids) return fail(std::move(ids).error());
    v.preRelease_ = std::move(*ids);
  }
  if (!in.atEnd() && in.peek() == '+') {
    in.advance();
    auto ids = in.identifiers("build metadata", false);
    if (!ids) return fail(std::move(ids).error());
    v.build_ = std::move(*ids);
  }
  if (!in.atEnd()) return fail("unexpected " + describe(in.peek()) + " after version");
  return v;
}

std::string SemVer::toString() const {
  std::string out = std::to_string(major_) + '.' + std::to_string(minor_) + '.' + std::to_string(patch_);
  if (!preRelease_.empty()) {
    out += '-';
    appendJoined(out, preRelease_);
  }
  if (!build_.empty()) {
    out += '+';
    appendJoined(out, build_);
  }
  return out;
}

// Compares the numbers first. A version without a pre-release ranks above one with a pre-release.
// The two pre-release lists are compared next, and the build lists only break remaining ties, so
// "1.0.0+a" < "1.0.0+b".
std::strong_ordering SemVer::operator<=>(const SemVer& other) const {
  if (auto c = major_ <=> other.major_; c != 0) return c;
  if (auto c = minor_ <=> other.minor_; c != 0) return c;
  if (auto c = patch_ <=> other.patch_; c != 0) return c;
  // A release ranks above its pre-releases.
  if (preRelease_.empty() != other.preRelease_.empty())
    return preRelease_.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (auto c = compareLists(preRelease_, other.preRelease_, comparePreRelease); c != 0) return c;
  return compareLists(build_, other.build_, compareBuild);
}

}  // namespace mv
