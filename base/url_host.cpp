/*
 * Turns the host text of a URL into its serialized form. parseHost sends bracketed input to the
 * IPv6 parser and non-special hosts to the opaque-host check. Special hosts are percent-decoded,
 * converted by domainToAscii, and parsed as IPv4 when their last label looks numeric.
 * domainToAscii lowercases pure ASCII input directly; other input has a few code points rewritten
 * and then goes to one shared ICU UTS #46 processor, created on first use. Every failure is a bare
 * nullopt with no reason attached.
 */
#include "base/url_host.h"

#include <unicode/uidna.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>

#include "base/url_percent.h"

namespace mv::url {
namespace {

bool isForbiddenHostCodePoint(unsigned char c) {
  switch (c) {
    case 0x00: case 0x09: case 0x0A: case 0x0D: case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool isForbiddenDomainCodePoint(unsigned char c) {
  // Applied to the ASCII result of domain to ASCII, so it widens the host set with all C0
  // controls, '%' and DEL.
  return isForbiddenHostCodePoint(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// One IPv4 part: decimal, "0x" hex or leading-zero octal. Values saturate well above 2^32.
std::optional<uint64_t> parseIpv4Number(std::string_view s) {
  // An empty part, as in "1..2", is not a number, so parseIpv4 fails on it.
  if (s.empty()) return std::nullopt;
  int radix = 10;
  // "0x" alone leaves an empty string and parses as 0.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    radix = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    radix = 8;
  }
  uint64_t value = 0;
  for (char c : s) {
    int d = hexValue(c);
    // hexValue accepts every hex digit, so the radix bound rejects digits that are valid in hex
    // but too large for base 10 or 8, such as "1a" in decimal.
    if (d < 0 || d >= radix) return std::nullopt;
    // Once value reaches 2^40 it stops growing, so long digit strings cannot overflow uint64_t yet
    // stay far above the 2^32 limit and still fail later.
    if (value < (uint64_t{1} << 40)) value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
  }
  return value;
}

bool endsInNumber(std::string_view s) {
  // One trailing dot is ignored, so "1.2.3." judges "3"; a host that is only "." is not numeric.
  if (!s.empty() && s.back() == '.') {
    s.remove_suffix(1);
    if (s.empty()) return false;
  }
  size_t dot = s.rfind('.');
  std::string_view last = dot == std::string_view::npos ? s : s.substr(dot + 1);
  if (last.empty()) return false;
  bool allDigits = true;
  // All-decimal labels count even when they fail as numbers, such as "09", so such hosts go to
  // parseIpv4 and fail instead of being kept as domains.
  for (char c : last) allDigits = allDigits && c >= '0' && c <= '9';
  return allDigits || parseIpv4Number(last).has_value();
}

std::optional<std::string> parseIpv4(std::string_view s) {
  std::array<uint64_t, 4> numbers{};
  size_t count = 0;
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  while (true) {
    size_t dot = s.find('.');
    std::string_view part = s.substr(0, dot);
    // A fifth part fails here, before it is parsed.
    if (count == 4) return std::nullopt;
    auto n = parseIpv4Number(part);
    if (!n) return std::nullopt;
    numbers[count++] = *n;
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  // Every part but the last must fit in one byte; the last fills the remaining 5-count bytes. For
  // example, "1.65536" passes because 65536 < 2^24, and it serializes as 1.1.0.0.
  for (size_t i = 0; i + 1 < count; ++i)
    if (numbers[i] > 255) return std::nullopt;
  if (numbers[count - 1] >= (uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  uint64_t address = numbers[count - 1];
  // Earlier parts fill bytes from the top: with count 3, part 0 goes to bits 24-31 and part 1 to
  // bits 16-23.
  for (size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift) out.push_back('.');
  }
  return out;
}

// Receives the text between the brackets. pieceIndex is the next of the eight 16-bit pieces to
// fill, and compress is the piece index recorded at "::".
std::optional<std::string> parseIpv6(std::string_view in) {
  std::array<uint16_t, 8> address{};
  int pieceIndex = 0;
  int compress = -1;
  size_t p = 0;
  auto at = [&](size_t i) -> int { return i < in.size() ? static_cast<unsigned char>(in[i]) : -1; };
  auto isDigit = [](int c) { return c >= '0' && c <= '9'; };
  // A leading ':' is only valid as part of "::".
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++pieceIndex;
  }
  while (at(p) != -1) {
    if (pieceIndex == 8) return std::nullopt;
    // A ':' at the start of a piece means an empty piece, that is a "::"; only one is allowed.
    if (at(p) == ':') {
      if (compress != -1) return std::nullopt;
      ++p;
      compress = ++pieceIndex;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    // At most four hex digits per piece; a fifth digit is left unconsumed and then fails as an
    // unexpected character.
    while (length < 4 && at(p) != -1 && hexValue(static_cast<char>(at(p))) >= 0) {
      value = value * 16 + static_cast<unsigned>(hexValue(static_cast<char>(at(p))));
      ++p;
      ++length;
    }
    // A '.' after digits means the rest is an embedded IPv4 address. The digits are re-read as
    // decimal, and two free pieces are needed, so pieceIndex must be at most 6.
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      p -= static_cast<size_t>(length);
      if (pieceIndex > 6) return std::nullopt;
      int numbersSeen = 0;
      while (at(p) != -1) {
        int piece = -1;
        if (numbersSeen > 0) {
          if (at(p) == '.' && numbersSeen < 4) ++p;
          else return std::nullopt;
        }
        if (!isDigit(at(p))) return std::nullopt;
        while (isDigit(at(p))) {
          int number = at(p) - '0';
          // Leading zeros are rejected: a digit after an initial 0 fails, so "01" is invalid.
          if (piece == -1) piece = number;
          else if (piece == 0) return std::nullopt;
          else piece = piece * 10 + number;
          if (piece > 255) return std::nullopt;
          ++p;
        }
        // Each byte is shifted into the current piece; the piece is complete after the second and
        // the fourth byte.
        address[static_cast<size_t>(pieceIndex)] =
            static_cast<uint16_t>(address[static_cast<size_t>(pieceIndex)] * 0x100 + piece);
        ++numbersSeen;
        if (numbersSeen == 2 || numbersSeen == 4) ++pieceIndex;
      }
      if (numbersSeen != 4) return std::nullopt;
      break;
    } else if (at(p) == ':') {
      // A ':' that ends a piece must be followed by more input, so a trailing single ':' fails.
      ++p;
      if (at(p) == -1) return std::nullopt;
    } else if (at(p) != -1) {
      return std::nullopt;
    }
    address[static_cast<size_t>(pieceIndex)] = static_cast<uint16_t>(value);
    ++pieceIndex;
  }
  // Moves the pieces written after compress to the end of the array, swapping zeros into the gap.
  // For example, "1::2" puts 1 in piece 0 and 2 in piece 2, with compress 2; one swap moves the 2
  // to piece 7.
  if (compress != -1) {
    int swaps = pieceIndex - compress;
    pieceIndex = 7;
    while (pieceIndex != 0 && swaps > 0) {
      std::swap(address[static_cast<size_t>(pieceIndex)], address[static_cast<size_t>(compress + swaps - 1)]);
      --pieceIndex;
      --swaps;
    }
  } else if (pieceIndex != 8) {
    return std::nullopt;
  }
  // Serialize, compressing the first longest run of two or more zero pieces.
  int bestStart = -1, bestLen = 1;
  for (int i = 0; i < 8;) {
    if (address[static_cast<size_t>(i)] != 0) { ++i; continue; }
    int j = i;
    while (j < 8 && address[static_cast<size_t>(j)] == 0) ++j;
    if (j - i > bestLen) { bestStart = i; bestLen = j - i; }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[static_cast<size_t>(i)] == 0) continue;
    ignore0 = false;
    // The run writes "::" at index 0 and otherwise only ":", since the previous piece already
    // wrote one; the zeros of the run are then skipped.
    if (i == bestStart) {
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    unsigned v = address[static_cast<size_t>(i)];
    bool started = false;
    // Writes hex digits without leading zeros, but always at least one digit.
    for (int shift = 12; shift >= 0; shift -= 4) {
      unsigned d = (v >> shift) & 15;
      if (d || started || shift == 0) { out.push_back(kHex[d]); started = true; }
    }
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

std::optional<std::string> parseOpaqueHost(std::string_view in) {
  for (char c : in)
    if (isForbiddenHostCodePoint(static_cast<unsigned char>(c))) return std::nullopt;
  std::string out;
  out.reserve(in.size());
  appendEncoded(out, in, kC0ControlSet);
  return out;
}

// The UTS #46 processor with the URL Standard's options: CheckBidi, CheckJoiners, nontransitional,
// no STD3 rules, no DNS length check; CheckHyphens=false is applied by ignoring the hyphen errors.
const UIDNA* uts46() {
  // Created once and shared by every call; if ICU cannot open it, it stays null and every
  // non-ASCII domain fails.
  static const UIDNA* const idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* p = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                   UIDNA_NONTRANSITIONAL_TO_UNICODE,
                               &status);
    return U_SUCCESS(status) ? p : nullptr;
  }();
  return idna;
}

// Errors tolerated because the URL Standard turns off the DNS length check and CheckHyphens; any
// other UTS #46 error fails the domain.
constexpr uint32_t kIgnoredIdnaErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                        UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                        UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// ASCII domains skip UTS #46 processing and are only lowercased, "xn--" labels included: the shared
// test data keeps even undecodable ACE labels such as "xn--a" as they are.
bool isAsciiFastPath(std::string_view domain) {
  for (char c : domain)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// ICU's UTS #46 data predates IDNA's Unicode 15.1 revision, which maps capital sharp s to ß (not
// "ss"), maps a few formerly disallowed characters and ignores some deprecated format characters.
// Applying those entries first makes the older table give the current answers.
struct Remap {
  UChar32 from;
  UChar32 to;  // -1: removed
};
constexpr Remap kIdna151Remaps[] = {
    {0x04C0, 0x04CF}, {0x180E, -1},     {0x1E9E, 0x00DF}, {0x206A, -1},     {0x206B, -1},
    {0x206C, -1},     {0x206D, -1},     {0x206E, -1},     {0x206F, -1},     {0x2183, 0x2184},
    {0x2F868, 0x36FC}, {0x2F874, 0x5F53}, {0x2F91F, 0x43AB}, {0x2F95F, 0x7AEE}, {0x2F9BF, 0x45D7},
};

std::string applyIdnaRemaps(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  const auto* s = reinterpret_cast<const uint8_t*>(in.data());
  const auto length = static_cast<int32_t>(in.size());
  // Decodes one code point at a time. Code points not in the table are copied as their original
  // bytes, so ill-formed UTF-8 reaches ICU unchanged.
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 cp = 0;
    U8_NEXT(s, i, length, cp);
    const Remap* hit = nullptr;
    for (const Remap& r : kIdna151Remaps)
      if (r.from == cp) hit = &r;
    // A table entry whose target is -1 drops the code point entirely.
    if (!hit) {
      out.append(in.data() + start, static_cast<size_t>(i - start));
    } else if (hit->to >= 0) {
      uint8_t buf[4];
      int32_t n = 0;
      U8_APPEND_UNSAFE(buf, n, hit->to);
      out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> domainToAscii(std::string_view domain) {
  std::string result;
  // Only A-Z change; other ASCII bytes, forbidden ones included, are left for the check at the
  // end.
  if (isAsciiFastPath(domain)) {
    result.assign(domain);
    for (char& c : result)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  } else {
    const UIDNA* idna = uts46();
    // Bounds the input so the buffer size and the int32_t lengths passed to ICU stay in range.
    if (!idna || domain.size() > INT32_MAX / 8) return std::nullopt;
    const std::string remapped = applyIdnaRemaps(domain);
    domain = remapped;
    result.resize(domain.size() * 4 + 64);
    // If the first buffer is too small, ICU reports the needed length; the buffer is resized to it
    // and the call is repeated once.
    for (int attempt = 0; attempt < 2; ++attempt) {
      UErrorCode status = U_ZERO_ERROR;
      UIDNAInfo info = UIDNA_INFO_INITIALIZER;
      int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                              result.data(), static_cast<int32_t>(result.size()), &info, &status);
      if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
        result.resize(static_cast<size_t>(length));
        continue;
      }
      if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0) return std::nullopt;
      result.resize(static_cast<size_t>(length));
      break;
    }
  }
  // An empty special host, or a domain that maps to nothing, fails here.
  if (result.empty()) return std::nullopt;
  for (char c : result)
    if (isForbiddenDomainCodePoint(static_cast<unsigned char>(c))) return std::nullopt;
  return result;
}

std::optional<std::string> parseHost(std::string_view input, bool special) {
  if (!input.empty() && input[0] == '[') {
    if (input.back() != ']' || input.size() < 2) return std::nullopt;
    return parseIpv6(input.substr(1, input.size() - 2));
  }
  if (!special) return parseOpaqueHost(input);
  // Special hosts are percent-decoded first, so "ex%61mple.com" is handled as "example.com".
  std::string decoded = percentDecode(input);
  auto ascii = domainToAscii(decoded);
  if (!ascii) return std::nullopt;
  // Once the last label looks numeric, an IPv4 failure fails the whole host; there is no fallback
  // to a domain.
  if (endsInNumber(*ascii)) return parseIpv4(*ascii);
  return ascii;
}

}  // namespace mv::url
