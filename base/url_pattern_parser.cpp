/*
 * Turns a pattern string into tokens, then into parts, then into a regular expression or back into
 * a pattern string. tokenize cuts the input into tokens that view it. parsePatternString runs them
 * through PatternParser, which groups literal text and builds named or numbered parts with prefix,
 * suffix and modifier, passing all literal text through the caller's encoding callback.
 * generateRegexp turns the parts into an anchored expression and lists the group names in capture
 * order. generatePatternString writes the parts as a normalised pattern string, adding braces and
 * escapes only where the text would otherwise parse differently.
 */
#include "base/url_pattern_parser.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace mv::urlpattern {
namespace {

// Decodes one UTF-8 code point with ICU's U8_NEXT. A malformed sequence yields a negative value,
// and next is set past the bytes consumed.
int32_t codePointAt(std::string_view s, size_t pos, size_t& next) {
  auto i = static_cast<int32_t>(pos);
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, static_cast<int32_t>(s.size()), c);
  next = static_cast<size_t>(i);
  return c;
}

// -1 stands for an empty string, here and in lastCodePoint.
int32_t firstCodePoint(std::string_view s) {
  size_t next = 0;
  return s.empty() ? -1 : codePointAt(s, 0, next);
}

int32_t lastCodePoint(std::string_view s) {
  if (s.empty()) return -1;
  auto i = static_cast<int32_t>(s.size());
  UChar32 c = 0;
  U8_PREV(reinterpret_cast<const uint8_t*>(s.data()), 0, i, c);
  return c;
}

const char* modifierString(Modifier m) {
  switch (m) {
    case Modifier::Optional: return "?";
    case Modifier::ZeroOrMore: return "*";
    case Modifier::OneOrMore: return "+";
    case Modifier::None: break;
  }
  return "";
}

// Example: delimiter "/" gives "[^\/]+?", a lazy run of one or more characters other than the
// delimiter.
std::string segmentWildcardRegexp(const ParseOptions& options) {
  return "[^" + escapeRegexpString(options.delimiter) + "]+?";
}

constexpr std::string_view kFullWildcardRegexp = ".*";

class PatternParser {
 public:
  PatternParser(std::vector<Token> tokens, const ParseOptions& options, const EncodingCallback& encode)
      : tokens_(std::move(tokens)), options_(options), encode_(encode), segmentWildcard_(segmentWildcardRegexp(options)) {}

  // Each round tries, in order: a name or regexp part with an optional one-character prefix, a
  // literal character, or a "{...}" group. Anything else must be the End token.
  Result<std::vector<Part>> run() {
    while (index_ < tokens_.size()) {
      const Token* charToken = tryConsume(TokenType::Char);
      const Token* nameToken = tryConsume(TokenType::Name);
      const Token* regexpOrWildcard = tryConsumeRegexpOrWildcard(nameToken);
      if (nameToken || regexpOrWildcard) {
        std::string prefix = charToken ? std::string(charToken->value) : std::string();
        // Only a character equal to the options' prefix becomes the part's prefix; any other joins
        // the pending fixed text. With prefix '/', "/:id" gives a part id with prefix "/", while
        // "a:id" gives fixed text "a" and a part with no prefix.
        if (!prefix.empty() && prefix != options_.prefix) {
          pendingFixed_ += prefix;
          prefix.clear();
        }
        if (auto s = flushPendingFixed(); !s) return fail(s.error());
        const Token* modifierToken = tryConsumeModifier();
        if (auto s = addPart(prefix, nameToken, regexpOrWildcard, "", modifierToken); !s) return fail(s.error());
        continue;
      }
      const Token* fixedToken = charToken ? charToken : tryConsume(TokenType::EscapedChar);
      if (fixedToken) {
        pendingFixed_ += fixedToken->value;
        continue;
      }
      if (tryConsume(TokenType::Open)) {
        std::string prefix = consumeText();
        const Token* nameToken2 = tryConsume(TokenType::Name);
        const Token* regexpOrWildcard2 = tryConsumeRegexpOrWildcard(nameToken2);
        std::string suffix = consumeText();
        if (!tryConsume(TokenType::Close)) return fail("invalid pattern: expected '}'");
        const Token* modifierToken = tryConsumeModifier();
        if (auto s = addPart(prefix, nameToken2, regexpOrWildcard2, suffix, modifierToken); !s) return fail(s.error());
        continue;
      }
      if (auto s = flushPendingFixed(); !s) return fail(s.error());
      // Any other token here fails, such as a stray '}' or a modifier with nothing to modify.
      if (!tryConsume(TokenType::End)) return fail("invalid pattern: unexpected character");
    }
    return std::move(parts_);
  }

 private:
  const Token* tryConsume(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }
  const Token* tryConsumeModifier() {
    const Token* t = tryConsume(TokenType::OtherModifier);
    return t ? t : tryConsume(TokenType::Asterisk);
  }
  // An asterisk after a name is left for tryConsumeModifier, so ":id*" is a repeated segment,
  // while a lone '*' is a full wildcard.
  const Token* tryConsumeRegexpOrWildcard(const Token* nameToken) {
    const Token* t = tryConsume(TokenType::Regexp);
    if (!nameToken && !t) t = tryConsume(TokenType::Asterisk);
    return t;
  }
  std::string consumeText() {
    std::string result;
    while (true) {
      const Token* t = tryConsume(TokenType::Char);
      if (!t) t = tryConsume(TokenType::EscapedChar);
      if (!t) break;
      result += t->value;
    }
    return result;
  }
  Status flushPendingFixed() {
    if (pendingFixed_.empty()) return {};
    auto encoded = encode_(pendingFixed_);
    if (!encoded) return fail(encoded.error());
    pendingFixed_.clear();
    Part part;
    part.type = PartType::FixedText;
    part.value = std::move(*encoded);
    parts_.push_back(std::move(part));
    return {};
  }
  Status addPart(const std::string& prefix, const Token* nameToken, const Token* regexpOrWildcard,
                 const std::string& suffix, const Token* modifierToken) {
    Modifier modifier = Modifier::None;
    if (modifierToken) {
      if (modifierToken->value == "?") modifier = Modifier::Optional;
      else if (modifierToken->value == "*") modifier = Modifier::ZeroOrMore;
      else if (modifierToken->value == "+") modifier = Modifier::OneOrMore;
    }
    // A group with no name, no regexp and no modifier, like "{abc}", is plain literal text. The
    // suffix is always empty without a name or regexp, because the first consumeText already took
    // all the text.
    if (!nameToken && !regexpOrWildcard && modifier == Modifier::None) {
      pendingFixed_ += prefix;
      return {};
    }
    if (auto s = flushPendingFixed(); !s) return s;
    if (!nameToken && !regexpOrWildcard) {
      // An empty group with a modifier, such as "{}?", adds nothing.
      if (prefix.empty()) return {};
      auto encoded = encode_(prefix);
      if (!encoded) return fail(encoded.error());
      Part part;
      part.type = PartType::FixedText;
      part.value = std::move(*encoded);
      part.modifier = modifier;
      parts_.push_back(std::move(part));
      return {};
    }
    std::string regexpValue;
    if (!regexpOrWildcard) regexpValue = segmentWildcard_;
    else if (regexpOrWildcard->type == TokenType::Asterisk) regexpValue = kFullWildcardRegexp;
    else regexpValue = regexpOrWildcard->value;
    PartType type = PartType::Regexp;
    // A regexp spelled exactly like a wildcard becomes that wildcard type, so with delimiter '/'
    // both ":id([^\/]+?)" and ":id" give the same part.
    if (regexpValue == segmentWildcard_) {
      type = PartType::SegmentWildcard;
      regexpValue.clear();
    } else if (regexpValue == kFullWildcardRegexp) {
      type = PartType::FullWildcard;
      regexpValue.clear();
    }
    std::string name;
    if (nameToken) name = nameToken->value;
    else name = std::to_string(nextNumericName_++);
    if (std::any_of(parts_.begin(), parts_.end(), [&](const Part& p) { return p.name == name; }))
      return fail("invalid pattern: duplicate group name");
    auto encodedPrefix = encode_(prefix);
    if (!encodedPrefix) return fail(encodedPrefix.error());
    auto encodedSuffix = encode_(suffix);
    if (!encodedSuffix) return fail(encodedSuffix.error());
    Part part;
    part.type = type;
    part.value = std::move(regexpValue);
    part.modifier = modifier;
    part.name = std::move(name);
    part.prefix = std::move(*encodedPrefix);
    part.suffix = std::move(*encodedSuffix);
    parts_.push_back(std::move(part));
    return {};
  }

  std::vector<Token> tokens_;
  // options_ and encode_ are references, so the parser must not outlive the arguments it was built
  // with; parsePatternString builds it and runs it in one expression.
  const ParseOptions& options_;
  const EncodingCallback& encode_;
  std::string segmentWildcard_;
  std::vector<Part> parts_;
  std::string pendingFixed_;
  size_t index_ = 0;
  int nextNumericName_ = 0;
};

}  // namespace

// '$' and '_' are always allowed. Other code points follow the Unicode ID_Start property, or
// ID_Continue plus ZWNJ and ZWJ after the first. Negative, malformed code points are rejected.
bool isValidNameCodePoint(int32_t c, bool first) {
  if (c == '$' || c == '_') return true;
  if (c < 0) return false;
  if (first) return u_hasBinaryProperty(c, UCHAR_ID_START);
  return c == 0x200C || c == 0x200D || u_hasBinaryProperty(c, UCHAR_ID_CONTINUE);
}

// Token values are views into input, so tokens must not outlive it; each token records the byte
// offset where it starts. The reserve covers at most one token per byte plus End.
Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy) {
  std::vector<Token> tokens;
  tokens.reserve(input.size() + 1);
  const size_t len = input.size();
  size_t index = 0;
  auto add = [&](TokenType type, size_t next, size_t valuePos, size_t valueLen) {
    tokens.push_back({type, index, input.substr(valuePos, valueLen)});
    index = next;
  };
  auto addDefault = [&](TokenType type, size_t next, size_t valuePos) { add(type, next, valuePos, next - valuePos); };
  // Strict tokenizing fails; lenient tokenizing keeps the character as an invalid-char token.
  auto error = [&](size_t next, size_t valuePos) -> bool {
    if (policy == TokenizePolicy::Strict) return false;
    addDefault(TokenType::InvalidChar, next, valuePos);
    return true;
  };
  constexpr const char* kTokenError = "invalid pattern: bad token";

  while (index < len) {
    size_t next = 0;
    const int32_t c = codePointAt(input, index, next);
    switch (c) {
      case '*': addDefault(TokenType::Asterisk, next, index); continue;
      case '+':
      case '?': addDefault(TokenType::OtherModifier, next, index); continue;
      case '{': addDefault(TokenType::Open, next, index); continue;
      case '}': addDefault(TokenType::Close, next, index); continue;
      // A trailing backslash is an error. Otherwise the token holds only the escaped code point,
      // without the backslash, while its index stays at the backslash.
      case '\\': {
        if (next == len) {
          if (!error(next, index)) return fail(kTokenError);
          continue;
        }
        size_t escapedIndex = next;
        size_t afterEscaped = 0;
        codePointAt(input, escapedIndex, afterEscaped);
        addDefault(TokenType::EscapedChar, afterEscaped, escapedIndex);
        continue;
      }
      // The name token's value excludes the ':'. A ':' with no valid name after it is an error,
      // and in lenient mode it becomes an invalid-char token for the ':' alone.
      case ':': {
        size_t namePos = next;
        const size_t nameStart = namePos;
        while (namePos < len) {
          size_t after = 0;
          int32_t cp = codePointAt(input, namePos, after);
          if (!isValidNameCodePoint(cp, namePos == nameStart)) break;
          namePos = after;
        }
        if (namePos <= nameStart) {
          if (!error(nameStart, index)) return fail(kTokenError);
          continue;
        }
        addDefault(TokenType::Name, namePos, nameStart);
        continue;
      }
      // Scans a balanced regexp group. It fails on non-ASCII or malformed code points, on '?'
      // right after the opening '(', on a backslash at the end, and on any nested '(' not followed
      // by '?', so nested groups must be non-capturing. Example: "(\d+)" yields a Regexp token
      // with value "\d+".
      case '(': {
        int depth = 1;
        size_t pos = next;
        const size_t start = pos;
        bool failed = false;
        while (pos < len) {
          size_t after = 0;
          int32_t cp = codePointAt(input, pos, after);
          if (cp < 0 || cp > 0x7F || (pos == start && cp == '?')) {
            failed = true;
            break;
          }
          if (cp == '\\') {
            if (after == len) {
              failed = true;
              break;
            }
            size_t afterEscaped = 0;
            int32_t escaped = codePointAt(input, after, afterEscaped);
            if (escaped < 0 || escaped > 0x7F) {
              failed = true;
              break;
            }
            pos = afterEscaped;
            continue;
          }
          if (cp == ')') {
            if (--depth == 0) {
              pos = after;
              break;
            }
          } else if (cp == '(') {
            ++depth;
            if (after == len) {
              failed = true;
              break;
            }
            size_t afterNext = 0;
            if (codePointAt(input, after, afterNext) != '?') {
              failed = true;
              break;
            }
          }
          pos = after;
        }
        // An unterminated group or "()" is an error. In lenient mode only the '(' becomes invalid,
        // and scanning resumes right after it.
        if (failed || depth != 0 || pos - start - 1 == 0) {
          if (!error(start, index)) return fail(kTokenError);
          continue;
        }
        // The length leaves out the closing ')'.
        add(TokenType::Regexp, pos, start, pos - start - 1);
        continue;
      }
      default:
        addDefault(TokenType::Char, next, index);
        continue;
    }
  }
  // Every token list ends with an End token at offset len; both parsers rely on it being last.
  tokens.push_back({TokenType::End, index, std::string_view()});
  return tokens;
}

Result<std::vector<Part>> parsePatternString(std::string_view input, const ParseOptions& options,
                                             const EncodingCallback& encode) {
  auto tokens = tokenize(input, TokenizePolicy::Strict);
  if (!tokens) return fail(tokens.error());
  return PatternParser(std::move(*tokens), options, encode).run();
}

// Escapes byte by byte; bytes of multi-byte UTF-8 sequences never equal these ASCII characters.
// The same holds for escapePatternString.
std::string escapeRegexpString(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (char c : input) {
    if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string escapePatternString(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (char c : input) {
    if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// names receives one entry per non-fixed part, in the order of the capturing groups, and the
// result is anchored with '^' and '$'.
std::string generateRegexp(const std::vector<Part>& parts, const ParseOptions& options,
                           std::vector<std::string>& names) {
  std::string result = "^";
  const std::string segmentWildcard = segmentWildcardRegexp(options);
  for (const Part& part : parts) {
    const char* mod = modifierString(part.modifier);
    if (part.type == PartType::FixedText) {
      if (part.modifier == Modifier::None) result += escapeRegexpString(part.value);
      else result += "(?:" + escapeRegexpString(part.value) + ")" + mod;
      continue;
    }
    names.push_back(part.name);
    std::string value = part.value;
    if (part.type == PartType::SegmentWildcard) value = segmentWildcard;
    else if (part.type == PartType::FullWildcard) value = kFullWildcardRegexp;
    const bool simpleModifier = part.modifier == Modifier::None || part.modifier == Modifier::Optional;
    if (part.prefix.empty() && part.suffix.empty()) {
      // A repeating modifier goes inside the capture, so the group returns the whole run rather
      // than its last repeat.
      if (simpleModifier) result += "(" + value + ")" + mod;
      else result += "((?:" + value + ")" + mod + ")";
      continue;
    }
    const std::string prefix = escapeRegexpString(part.prefix);
    const std::string suffix = escapeRegexpString(part.suffix);
    if (simpleModifier) {
      result += "(?:" + prefix + "(" + value + ")" + suffix + ")" + mod;
      continue;
    }
    // For '+' or '*' with a prefix or suffix, the group captures the first value followed by any
    // number of suffix-prefix-value repeats, so the delimiters between repeats stay inside the
    // match. Example: ":id+" with prefix "/" gives "(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))"; for
    // '*' a trailing '?' makes the whole thing optional.
    result += "(?:" + prefix + "((?:" + value + ")(?:" + suffix + prefix + "(?:" + value + "))*)" + suffix + ")";
    if (part.modifier == Modifier::ZeroOrMore) result += "?";
  }
  result += "$";
  return result;
}

std::string generatePatternString(const std::vector<Part>& parts, const ParseOptions& options) {
  std::string result;
  const std::string segmentWildcard = segmentWildcardRegexp(options);
  const int32_t prefixCodePoint = firstCodePoint(options.prefix);
  for (size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
    const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
    const char* mod = modifierString(part.modifier);
    if (part.type == PartType::FixedText) {
      if (part.modifier == Modifier::None) result += escapePatternString(part.value);
      else result += "{" + escapePatternString(part.value) + "}" + mod;
      continue;
    }
    // Numbered parts have names that begin with a digit and are written without ":name".
    const bool customName = !(part.name[0] >= '0' && part.name[0] <= '9');
    // Braces are needed for any suffix, or for a prefix other than the default one.
    bool needsGrouping = !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    // A custom-named segment wildcard directly followed by fixed text that starts with a name
    // character, or by an unnamed part, would re-parse as a longer name or as its own regexp, as
    // ":id" then "(x)" would. Braces keep them apart.
    if (!needsGrouping && customName && part.type == PartType::SegmentWildcard && part.modifier == Modifier::None &&
        next && next->prefix.empty() && next->suffix.empty()) {
      if (next->type == PartType::FixedText) needsGrouping = isValidNameCodePoint(firstCodePoint(next->value), false);
      else needsGrouping = next->name[0] >= '0' && next->name[0] <= '9';
    }
    // Without a prefix, a part after fixed text that ends in the prefix character would re-parse
    // with that character as its prefix, so it is braced.
    if (!needsGrouping && part.prefix.empty() && previous && previous->type == PartType::FixedText &&
        prefixCodePoint >= 0 && lastCodePoint(previous->value) == prefixCodePoint)
      needsGrouping = true;
    if (needsGrouping) result += "{";
    result += escapePatternString(part.prefix);
    if (customName) result += ":" + part.name;
    if (part.type == PartType::Regexp) {
      result += "(" + part.value + ")";
    } else if (part.type == PartType::SegmentWildcard && !customName) {
      result += "(" + segmentWildcard + ")";
    } else if (part.type == PartType::FullWildcard) {
      if (!customName && (!previous || previous->type == PartType::FixedText || previous->modifier != Modifier::None ||
                          needsGrouping || !part.prefix.empty()))
        result += "*";
      else
        result += "(.*)";
    }
    // A suffix starting with a name character after ":name" gets a backslash so that it does not
    // extend the name.
    if (part.type == PartType::SegmentWildcard && customName && !part.suffix.empty() &&
        isValidNameCodePoint(firstCodePoint(part.suffix), false))
      result += "\\";
    result += escapePatternString(part.suffix);
    if (needsGrouping) result += "}";
    result += mod;
  }
  return result;
}

}  // namespace mv::urlpattern
