#pragma once
// The regular expressions of URL patterns. Patterns are written in ECMAScript syntax (with the 'v'
// flag, as the URL Pattern Standard compiles them) and run on PCRE2, compiled once (JIT when
// available); matching is thread-safe and never recompiles.
//
// The source is checked and rewritten to PCRE2 before compiling: ECMAScript-only forms are rewritten
// ([^] and [], \u{...}, \uXXXX, \v, \0, class intersection && and subtraction --), and PCRE-only
// forms that ECMAScript rejects are refused ((?R), (?|, (?>, (?#, inline flags, possessive
// quantifiers, \A \z \Q \K \h \R and the like, lone braces and brackets).
//
// What it cannot do that ECMAScript regular expressions can:
// - string literals in classes (\q{...}) and properties of strings (\p{RGI_Emoji} and the like);
// - lookbehind assertions whose alternatives have unbounded length;
// - group names outside ASCII letters, digits and '_';
// - Unicode property names spelled Name=Value other than General_Category/gc and Script/sc;
// - \s covers ASCII white space only (ECMAScript also counts Unicode spaces such as U+00A0);
// - patterns over lone surrogates (inputs are UTF-8).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

struct pcre2_real_code_8;

namespace mv::urlpattern {

class PatternRegex {
 public:
  static Result<PatternRegex> compile(std::string_view ecmaSource, bool ignoreCase);

  // The ECMAScript source rewritten for PCRE2 (for diagnostics and tests).
  static Result<std::string> translate(std::string_view ecmaSource);

  // Whole-subject semantics are up to the source (URL patterns anchor with ^...$). On a match,
  // `groups` (if given) receives capture 1..n; unmatched captures are nullopt.
  bool match(std::string_view subject, std::vector<std::optional<std::string_view>>* groups) const;

  size_t captureCount() const { return captureCount_; }

 private:
  std::shared_ptr<pcre2_real_code_8> code_;
  size_t captureCount_ = 0;
};

}  // namespace mv::urlpattern
