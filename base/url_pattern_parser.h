#pragma once
// The pattern-string side of URL patterns: the tokenizer, the part-list parser, and the two outputs
// of a part list (the regular expression with its group names, and the normalised pattern string).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace mv::urlpattern {

enum class TokenType { Open, Close, Regexp, Name, Char, EscapedChar, OtherModifier, Asterisk, End, InvalidChar };

struct Token {
  TokenType type;
  size_t index;            // byte offset of the token in the input
  std::string_view value;  // view into the input
};

enum class TokenizePolicy { Strict, Lenient };

Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy);

enum class PartType { FixedText, Regexp, SegmentWildcard, FullWildcard };
enum class Modifier { None, Optional, ZeroOrMore, OneOrMore };

struct Part {
  PartType type = PartType::FixedText;
  std::string value;
  Modifier modifier = Modifier::None;
  std::string name;
  std::string prefix;
  std::string suffix;
};

struct ParseOptions {
  std::string_view delimiter;  // one code point or empty
  std::string_view prefix;     // one code point or empty
  bool ignoreCase = false;
};

inline constexpr ParseOptions kDefaultOptions{"", "", false};
inline constexpr ParseOptions kHostnameOptions{".", "", false};
inline constexpr ParseOptions kPathnameOptions{"/", "/", false};

// Canonicalizes the fixed text of one component; fails when the text is not valid there.
using EncodingCallback = std::function<Result<std::string>(std::string_view)>;

Result<std::vector<Part>> parsePatternString(std::string_view input, const ParseOptions& options,
                                             const EncodingCallback& encode);

// The ECMAScript source of the component's regular expression; `names` receives one name per group.
std::string generateRegexp(const std::vector<Part>& parts, const ParseOptions& options,
                           std::vector<std::string>& names);
std::string generatePatternString(const std::vector<Part>& parts, const ParseOptions& options);

std::string escapePatternString(std::string_view input);
std::string escapeRegexpString(std::string_view input);
bool isValidNameCodePoint(int32_t codePoint, bool first);

}  // namespace mv::urlpattern
