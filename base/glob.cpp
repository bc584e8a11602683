/*
 * Compiles a glob pattern into a flat list of tokens and matches whole strings against it. compile
 * decodes the pattern one UTF-8 character at a time with decode. It turns '*', '?' and '[...]'
 * into tokens and every other character into a literal, and keeps the result behind a shared
 * pointer to an immutable Compiled. matches decodes the text the same way, so an invalid byte in
 * the text compares equal to the same invalid byte in the pattern. It then runs a greedy scan that
 * backtracks only to the last '*'.
 */
#include "base/glob.h"

#include <utility>
#include <vector>

namespace mv {
namespace {

// One character of UTF-8 text. Bytes that do not start a valid sequence stand for themselves, mapped
// above the Unicode range so they never equal a real code point.
struct Char {
  char32_t code;
  // Bytes consumed, from 1 to 4; never 0, so callers that advance by it always make progress.
  std::size_t length;
};

// Reads the character that starts at s[i]; i must be below s.size(). The lead byte gives the
// length and the first payload bits, and each continuation byte adds six more. Example: "é" is C3
// A9, giving len 2 and code 0x03, then (0x03<<6)|0x29 = 0xE9, which is at least min 0x80, so the
// result is {0xE9, 2}.
Char decode(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  const Char invalid{0x110000u + b0, 1};
  if (b0 < 0x80) return {b0, 1};
  std::size_t len;
  char32_t code;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) { len = 2; code = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; code = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; code = b0 & 0x07; min = 0x10000; }
  else return invalid;
  // A sequence cut off by the end of the string is treated as invalid rather than read past the
  // end.
  if (i + len > s.size()) return invalid;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return invalid;
    code = (code << 6) | (b & 0x3F);
  }
  // Overlong forms (below min for their length, such as C0 80), values past U+10FFFF and UTF-16
  // surrogates are rejected. Only the lead byte is then consumed, so the continuation bytes decode
  // as invalid bytes of their own.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return invalid;
  return {code, len};
}

enum class Kind { Literal, AnyOne, AnyRun, Class };

// One pattern element: Literal uses literal, Class uses ranges and negated, and AnyRun is handled
// by the scan in matches rather than by accepts.
struct Token {
  explicit Token(Kind k, char32_t lit = 0) : kind(k), literal(lit) {}
  Kind kind;
  char32_t literal = 0;
  bool negated = false;
  std::vector<std::pair<char32_t, char32_t>> ranges;

  bool accepts(char32_t c) const {
    switch (kind) {
      case Kind::Literal: return c == literal;
      case Kind::AnyOne: return true;
      // A star accepts no single character here; matches steps over it and backtracks instead.
      case Kind::AnyRun: return false;
      // Ranges are inclusive code point pairs, and a single member is stored with lo == hi.
      // Negation flips the answer both when a range contains c and when none does.
      case Kind::Class:
        for (const auto& [lo, hi] : ranges)
          if (c >= lo && c <= hi) return !negated;
        return negated;
    }
    return false;
  }
};

}  // namespace

// source keeps the pattern text, both for source() and for the literal-only comparison.
struct GlobPattern::Compiled {
  std::string source;
  std::vector<Token> tokens;
  bool literalOnly = true;  // then the pattern matches exactly its own text
};

Result<GlobPattern> GlobPattern::compile(std::string_view pattern) {
  auto compiled = std::make_shared<Compiled>();
  compiled->source = std::string(pattern);
  auto& tokens = compiled->tokens;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const Char c = decode(pattern, i);
    i += c.length;
    if (c.code == '*') {
      compiled->literalOnly = false;
      // Consecutive stars collapse into one AnyRun, because "**" matches the same texts as "*" and
      // each extra star would add backtracking.
      if (tokens.empty() || tokens.back().kind != Kind::AnyRun) tokens.emplace_back(Kind::AnyRun);
    } else if (c.code == '?') {
      compiled->literalOnly = false;
      tokens.emplace_back(Kind::AnyOne);
    } else if (c.code == '[') {
      compiled->literalOnly = false;
      Token cls(Kind::Class);
      if (i < pattern.size() && pattern[i] == '!') {
        cls.negated = true;
        ++i;
      }
      bool closed = false;
      bool first = true;
      while (i < pattern.size()) {
        const Char lo = decode(pattern, i);
        // A ']' closes the class only after at least one member, so "[]a]" holds ']' and 'a'.
        // "[!]]" also holds ']', because the '!' is taken before first is cleared.
        if (lo.code == ']' && !first) {
          i += lo.length;
          closed = true;
          break;
        }
        first = false;
        i += lo.length;
        char32_t hi = lo.code;
        // "a-z" is a range; a '-' right before the closing ']' is literal.
        if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
          const Char end = decode(pattern, i + 1);
          hi = end.code;
          i += 1 + end.length;
          // Reversed ends such as "[z-a]" fail compilation instead of producing an empty class.
          if (hi < lo.code) return fail("invalid range in glob pattern: " + std::string(pattern));
        }
        cls.ranges.emplace_back(lo.code, hi);
      }
      // Reaching the end without a closing ']', as in "[abc", fails.
      if (!closed) return fail("unclosed character class in glob pattern: " + std::string(pattern));
      tokens.push_back(std::move(cls));
    } else {
      tokens.emplace_back(Kind::Literal, c.code);
    }
  }
  return GlobPattern(std::move(compiled));
}

const std::string& GlobPattern::source() const { return compiled_->source; }

bool GlobPattern::matches(std::string_view text) const {
  const Compiled& p = *compiled_;
  // With no wildcards or classes, the match is an exact comparison of the text with the pattern
  // source.
  if (p.literalOnly) return text == p.source;
  const auto& tokens = p.tokens;
  // Greedy scan that backtracks only to the most recent '*': every other token takes exactly one
  // character, so this is enough and stays linear in practice.
  std::size_t t = 0;
  std::size_t s = 0;
  // starToken is the index of the last AnyRun reached (npos before any). starText is the text
  // position up to which that star is currently assumed to extend.
  std::size_t starToken = std::string_view::npos;
  std::size_t starText = 0;
  while (s < text.size()) {
    // Reaching a star records a backtrack point at which the star matches nothing yet.
    if (t < tokens.size() && tokens[t].kind == Kind::AnyRun) {
      starToken = t++;
      starText = s;
      continue;
    }
    if (t < tokens.size()) {
      const Char c = decode(text, s);
      if (tokens[t].accepts(c.code)) {
        ++t;
        s += c.length;
        continue;
      }
    }
    // On a mismatch, or when the tokens run out while text remains, there are two cases. Without a
    // star the match fails. Otherwise the last star absorbs one more character and matching
    // restarts after it. Example: "*b" on "ab": 'a' fails against b, the star grows to cover "a",
    // and then 'b' matches.
    if (starToken == std::string_view::npos) return false;
    t = starToken + 1;
    starText += decode(text, starText).length;
    s = starText;
  }
  while (t < tokens.size() && tokens[t].kind == Kind::AnyRun) ++t;
  return t == tokens.size();
}

}  // namespace mv
