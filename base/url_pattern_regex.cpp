/*
 * Translates ECMAScript regular-expression source ('v' flag syntax) into PCRE2 source, compiles it
 * and matches subjects against it. Translator walks the source once with a single cursor,
 * appending to its output: run handles top-level syntax and hands escapes, literals and classes to
 * escape, literal and classFragment, and classFragment recurses through operand for nested
 * classes. Any refusal sets a shared failure flag, so later steps return empty text and run yields
 * nothing. PatternRegex::compile translates first, then compiles with PCRE2, and match reports
 * capture groups as views into the subject.
 */
#include "base/url_pattern_regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <unicode/utf8.h>

namespace mv::urlpattern {
namespace {

// One message covers both a refused translation and a PCRE2 compile error.
constexpr const char* kRegexError = "invalid pattern: bad regular expression";

// OR-ing 0x20 folds ASCII upper case onto lower case, so one range check covers 'A'-'F' and
// 'a'-'f'.
bool isHex(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// Writes the code point in PCRE2's braced hex form, e.g. 0x1F600 becomes \x{1f600}; the largest
// value, \x{10ffff}, plus its terminator fits the 16-byte buffer.
std::string hexEscape(uint32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\x{%x}", cp);
  return buf;
}

// Rewrites ECMAScript ('v' flag) regular-expression source into PCRE2 source, refusing what
// ECMAScript would refuse. Each method consumes from pos_; failure is sticky.
class Translator {
 public:
  // s_ is a view, so the source text must outlive the Translator.
  explicit Translator(std::string_view source) : s_(source) {}

  std::optional<std::string> run() {
    std::vector<bool> assertionStack;  // per open group: is it a lookaround?
    // Whether the last emitted item may take a quantifier; it starts false so a leading quantifier
    // is refused.
    bool quantifiable = false;
    while (ok_ && pos_ < s_.size()) {
      const char c = s_[pos_];
      switch (c) {
        case '\\': {
          quantifiable = true;
          // Word-boundary assertions match no character, so a quantifier after \b or \B is
          // refused.
          if (peek(1) == 'b' || peek(1) == 'B') quantifiable = false;
          out_ += escape(false);
          break;
        }
        case '(': {
          std::string_view rest = s_.substr(pos_);
          bool assertion = false;
          // Each group opener is copied as it stands; only lookahead and lookbehind groups are
          // marked as assertions.
          if (rest.starts_with("(?:")) {
            out_ += "(?:";
            pos_ += 3;
          } else if (rest.starts_with("(?=") || rest.starts_with("(?!")) {
            out_ += rest.substr(0, 3);
            pos_ += 3;
            assertion = true;
          } else if (rest.starts_with("(?<=") || rest.starts_with("(?<!")) {
            out_ += rest.substr(0, 4);
            pos_ += 4;
            assertion = true;
          } else if (rest.starts_with("(?<")) {
            size_t end = rest.find('>');
            std::string_view name = end == std::string_view::npos ? std::string_view() : rest.substr(3, end - 3);
            if (!validGroupName(name)) return fail();
            out_ += rest.substr(0, end + 1);
            pos_ += end + 1;
          } else if (rest.starts_with("(?")) {
            return fail();
          } else {
            out_ += '(';
            ++pos_;
          }
          // Every opener pushes one entry so the matching ')' can tell whether it closes a
          // lookaround.
          assertionStack.push_back(assertion);
          quantifiable = false;
          break;
        }
        case ')':
          if (assertionStack.empty()) return fail();
          // A closed lookaround cannot be quantified, while any other closed group can.
          quantifiable = !assertionStack.back();
          assertionStack.pop_back();
          out_ += ')';
          ++pos_;
          break;
        case '[':
          out_ += classFragment();
          quantifiable = true;
          break;
        case '*':
        case '+':
        case '?':
          // After one quantifier quantifiable is false, so "a**" is refused; a lazy '?' is taken
          // with the quantifier below.
          if (!quantifiable) return fail();
          out_ += c;
          ++pos_;
          if (peek(0) == '?') {
            out_ += '?';
            ++pos_;
          }
          quantifiable = false;
          break;
        case '{': {
          if (!quantifiable) return fail();
          // Braced quantifier: "{2,5}" gives lo "2" and hi "5", and "{3}" and "{3,}" leave hi
          // empty; "{,3}" (empty lo) and "{5,2}" (hi below lo) are refused, and the accepted text
          // is copied verbatim.
          size_t end = s_.find('}', pos_);
          if (end == std::string_view::npos) return fail();
          std::string_view body = s_.substr(pos_ + 1, end - pos_ - 1);
          size_t comma = body.find(',');
          std::string_view lo = body.substr(0, comma);
          std::string_view hi = comma == std::string_view::npos ? std::string_view() : body.substr(comma + 1);
          if (lo.empty() || !allDigits(lo) || !allDigits(hi)) return fail();
          if (!hi.empty() && toNumber(hi) < toNumber(lo)) return fail();
          out_ += s_.substr(pos_, end - pos_ + 1);
          pos_ = end + 1;
          if (peek(0) == '?') {
            out_ += '?';
            ++pos_;
          }
          quantifiable = false;
          break;
        }
        // A closer with no matching opener at this level is refused.
        case '}':
        case ']':
          return fail();
        case '|':
        case '^':
        case '$':
          out_ += c;
          ++pos_;
          quantifiable = false;
          break;
        default:
          out_ += literal(false);
          quantifiable = true;
          break;
      }
    }
    // A group left open leaves the stack non-empty and fails the whole translation.
    if (!ok_ || !assertionStack.empty()) return std::nullopt;
    return std::move(out_);
  }

 private:
  char peek(size_t ahead) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0'; }
  std::nullopt_t fail() {
    ok_ = false;
    return std::nullopt;
  }
  std::string failText() {
    ok_ = false;
    return {};
  }
  static bool allDigits(std::string_view s) {
    for (char c : s)
      if (!isDigit(c)) return false;
    return true;
  }
  static unsigned long long toNumber(std::string_view s) {
    unsigned long long v = 0;
    // Once the value reaches 2^40 it stops growing, so a long digit run cannot overflow; such
    // bounds are compared at that saturated value.
    for (char c : s) v = v < (1ull << 40) ? v * 10 + static_cast<unsigned>(c - '0') : v;
    return v;
  }
  static bool validGroupName(std::string_view name) {
    // Group names are ASCII letters, digits and '_', not starting with a digit; an empty name
    // fails.
    if (name.empty() || isDigit(name[0])) return false;
    for (char c : name)
      if (!isAsciiLetter(c) && !isDigit(c) && c != '_') return false;
    return true;
  }

  // One code point copied as it is (escaped where PCRE2 would read it as syntax).
  std::string literal(bool inClass) {
    size_t start = pos_;
    auto i = static_cast<int32_t>(pos_);
    UChar32 cp = 0;
    // U8_NEXT decodes one UTF-8 code point and advances i past it; ill-formed bytes yield a
    // negative code point, which fails.
    U8_NEXT(reinterpret_cast<const uint8_t*>(s_.data()), i, static_cast<int32_t>(s_.size()), cp);
    pos_ = static_cast<size_t>(i);
    if (cp < 0) return failText();
    std::string text(s_.substr(start, pos_ - start));
    // Inside a class every ASCII non-alphanumeric is backslash-escaped; outside, only '#' is,
    // because run's switch has already taken the other syntax characters.
    if (cp < 0x80 && !isAsciiLetter(static_cast<char>(cp)) && !isDigit(static_cast<char>(cp)) &&
        (inClass || std::string_view("#").find(static_cast<char>(cp)) != std::string_view::npos))
      return "\\" + text;
    return text;
  }

  // Reads \u escapes (with a following low surrogate) and \u{...}; returns the code point or -1.
  int64_t unicodeEscape() {
    // at 'u'
    ++pos_;
    if (peek(0) == '{') {
      size_t end = s_.find('}', pos_);
      if (end == std::string_view::npos || end == pos_ + 1) return -1;
      int64_t v = 0;
      for (size_t k = pos_ + 1; k < end; ++k) {
        if (!isHex(s_[k])) return -1;
        v = v * 16 + std::stoi(std::string(1, s_[k]), nullptr, 16);
        if (v > 0x10FFFF) return -1;
      }
      pos_ = end + 1;
      return v;
    }
    auto four = [&](size_t at) -> int64_t {
      if (at + 4 > s_.size()) return -1;
      int64_t v = 0;
      for (size_t k = at; k < at + 4; ++k) {
        if (!isHex(s_[k])) return -1;
        v = v * 16 + std::stoi(std::string(1, s_[k]), nullptr, 16);
      }
      return v;
    };
    int64_t v = four(pos_);
    if (v < 0) return -1;
    pos_ += 4;
    if (v >= 0xD800 && v <= 0xDBFF && peek(0) == '\\' && peek(1) == 'u') {
      int64_t low = four(pos_ + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        pos_ += 6;
        v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
      }
    }
    return v;
  }

  std::string property(char kind) {
    // at 'p' or 'P'
    ++pos_;
    if (peek(0) != '{') return failText();
    size_t end = s_.find('}', pos_);
    if (end == std::string_view::npos) return failText();
    std::string_view body = s_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    std::string name;
    size_t eq = body.find('=');
    // \p{L} stays \p{L}, \p{gc=Lu} becomes \p{Lu}, \p{Script=Greek} becomes \p{Greek} and
    // \p{scx=Greek} becomes \p{scx:Greek}; any other key is refused.
    if (eq == std::string_view::npos) {
      name = body;
    } else {
      std::string_view key = body.substr(0, eq), value = body.substr(eq + 1);
      if (key == "General_Category" || key == "gc" || key == "Script" || key == "sc") name = value;
      else if (key == "Script_Extensions" || key == "scx") name = "scx:" + std::string(value);
      else return failText();
    }
    for (char c : name)
      if (!isAsciiLetter(c) && !isDigit(c) && c != '_' && c != ':') return failText();
    if (name.empty()) return failText();
    return std::string("\\") + kind + "{" + name + "}";
  }

  // An escape at pos_ ('\\'); inside a class \b is backspace and \- is allowed.
  std::string escape(bool inClass) {
    // A trailing lone backslash fails.
    if (pos_ + 1 >= s_.size()) return failText();
    const char e = s_[pos_ + 1];
    pos_ += 1;  // now at e
    switch (e) {
      // Class shorthands and the control escapes \n \r \t \f have the same meaning in PCRE2 and
      // pass through unchanged.
      case 'd': case 'D': case 'w': case 'W': case 's': case 'S': case 'n': case 'r': case 't': case 'f':
        ++pos_;
        return std::string("\\") + e;
      case 'b':
        ++pos_;
        // Inside a class \b means backspace (U+0008), so it is written as hex.
        return inClass ? "\\x{8}" : "\\b";
      case 'B':
        ++pos_;
        if (inClass) return failText();
        return "\\B";
      case 'v':
        ++pos_;
        // \v means only U+000B in ECMAScript, whereas PCRE2's \v matches any vertical whitespace,
        // hence the hex form.
        return "\\x{b}";
      case '0':
        ++pos_;
        // \0 is NUL only when no digit follows; "\01" is refused.
        if (isDigit(peek(0))) return failText();
        return "\\x{0}";
      case 'c':
        if (!isAsciiLetter(peek(1))) return failText();
        pos_ += 2;
        return std::string("\\c") + s_[pos_ - 1];
      case 'x':
        if (!isHex(peek(1)) || !isHex(peek(2))) return failText();
        pos_ += 3;
        return "\\x{" + std::string(s_.substr(pos_ - 2, 2)) + "}";
      case 'u': {
        int64_t cp = unicodeEscape();
        // Lone surrogate code points are refused, since PCRE2 in UTF mode cannot match them.
        if (cp < 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return failText();
        return hexEscape(static_cast<uint32_t>(cp));
      }
      case 'p':
      case 'P':
        return property(e);
      case 'k': {
        // Named backreference, refused inside a class or when the name is invalid.
        if (inClass || peek(1) != '<') return failText();
        size_t end = s_.find('>', pos_);
        if (end == std::string_view::npos) return failText();
        std::string_view name = s_.substr(pos_ + 2, end - pos_ - 2);
        if (!validGroupName(name)) return failText();
        pos_ = end + 1;
        return "\\k<" + std::string(name) + ">";
      }
      case '-':
        ++pos_;
        if (!inClass) return failText();
        return "\\-";
      default:
        break;
    }
    // Numeric backreference: all following digits are consumed and emitted as \g{n}, e.g. \12
    // becomes \g{12}.
    if (e >= '1' && e <= '9') {
      if (inClass) return failText();
      size_t start = pos_;
      while (isDigit(peek(0))) ++pos_;
      return "\\g{" + std::string(s_.substr(start, pos_ - start)) + "}";
    }
    // Identity escapes are allowed only for syntax characters; any other escaped letter or symbol
    // falls through to failure.
    if (std::string_view("^$\\.*+?()[]{}|/").find(e) != std::string_view::npos) {
      ++pos_;
      return std::string("\\") + e;
    }
    // Inside a class a further set of punctuation may also be escaped.
    if (inClass && std::string_view("&-!#%,:;<=>@`~").find(e) != std::string_view::npos) {
      ++pos_;
      return std::string("\\") + e;
    }
    return failText();
  }

  // One ClassSetCharacter or class escape inside a class: the PCRE2 class item, and whether it is a
  // single character (which may start a range).
  std::string classAtom(bool& single) {
    single = true;
    const char c = s_[pos_];
    if (c == '\\') {
      char e = peek(1);
      // Set escapes such as \d or \p{L} match many characters, so they cannot bound a range; \q is
      // refused.
      if (std::string_view("dDwWsSpP").find(e) != std::string_view::npos) single = false;
      if (e == 'q') return failText();
      return escape(true);
    }
    // Unescaped syntax characters in a class are refused, as is doubled punctuation such as "!!".
    if (std::string_view("()[]{}/-|").find(c) != std::string_view::npos) return failText();
    if (peek(1) == c && std::string_view("&!#$%*+,.:;<=>?@^`~").find(c) != std::string_view::npos) return failText();
    return literal(true);
  }

  // A nested class or a class atom used as an operand of && or --, as a one-character fragment.
  std::string operand() {
    // An operand always comes back as a fragment matching one character, either a nested class or
    // the atom wrapped in brackets.
    if (peek(0) == '[') return classFragment();
    bool single = false;
    std::string atom = classAtom(single);
    return "[" + atom + "]";
  }

  // A whole class at pos_ ('['), as a PCRE2 fragment that matches one character.
  std::string classFragment() {
    // Nesting deeper than 32 classes fails, bounding the recursion.
    if (++depth_ > 32) return failText();
    ++pos_;
    bool negated = false;
    if (peek(0) == '^') {
      negated = true;
      ++pos_;
    }
    std::string result;
    if (peek(0) == ']') {
      ++pos_;
      // "[]" never matches ("(?!)") and "[^]" matches any one character.
      result = negated ? "[\\s\\S]" : "(?!)";
      --depth_;
      return result;
    }
    std::vector<std::string> operands;
    std::string simple;                // union members that fit one PCRE2 class
    std::vector<std::string> nested;   // union members that are nested classes
    char op = 0;                       // '&' or '-' once an operator appears
    bool first = true;
    while (ok_) {
      if (pos_ >= s_.size()) return failText();
      if (peek(0) == ']') {
        ++pos_;
        break;
      }
      if ((peek(0) == '&' && peek(1) == '&') || (peek(0) == '-' && peek(1) == '-')) {
        char thisOp = peek(0);
        // An operator cannot open a class or mix with the other kind, and the first one needs
        // exactly one member before it, counting all plain atoms as one member plus each nested
        // class.
        if (first || (op && op != thisOp) || (!op && (!simple.empty() + nested.size()) != 1)) return failText();
        if (!op) operands.push_back(!simple.empty() ? "[" + simple + "]" : nested.front());
        op = thisOp;
        pos_ += 2;
        if (peek(0) == ']') return failText();
        operands.push_back(operand());
        continue;
      }
      // Once an operator has appeared, only another operator of the same kind or the closing ']'
      // may follow an operand.
      if (op) return failText();  // an operand must follow each operator, and nothing else
      first = false;
      if (peek(0) == '[') {
        nested.push_back(classFragment());
        continue;
      }
      bool single = false;
      std::string atom = classAtom(single);
      if (!ok_) break;
      // A range needs single-character ends; '-' before '-', ']' or end of input is taken as a
      // plain atom next time round.
      if (single && peek(0) == '-' && peek(1) != '-' && peek(1) != ']' && peek(1) != '\0') {
        ++pos_;
        if (peek(0) == '[') return failText();
        bool single2 = false;
        std::string atom2 = classAtom(single2);
        if (!single2) return failText();
        simple += atom + "-" + atom2;
      } else {
        simple += atom;
      }
    }
    --depth_;
    if (!ok_) return {};
    std::string positive;
    // Intersection: every operand but the last becomes a lookahead, e.g. [\w&&[a-z]] gives
    // (?:(?=[\w])[a-z]).
    if (op == '&') {
      positive = "(?:";
      for (size_t k = 0; k + 1 < operands.size(); ++k) positive += "(?=" + operands[k] + ")";
      positive += operands.back() + ")";
    } else if (op == '-') {
      positive = "(?:";
      for (size_t k = 1; k < operands.size(); ++k) positive += "(?!" + operands[k] + ")";
      positive += operands.front() + ")";
    } else if (nested.empty()) {
      // A plain union is one PCRE2 class, so negation stays inside it as "[^...]".
      return std::string("[") + (negated ? "^" : "") + simple + "]";
    } else {
      // A union containing nested classes becomes an alternation, the plain atoms forming one
      // class first.
      positive = "(?:";
      bool any = false;
      if (!simple.empty()) {
        positive += "[" + simple + "]";
        any = true;
      }
      for (const std::string& n : nested) {
        if (any) positive += "|";
        positive += n;
        any = true;
      }
      positive += ")";
    }
    // Other negated forms match one character that the positive fragment would not match.
    return negated ? "(?:(?!" + positive + ")[\\s\\S])" : positive;
  }

  std::string_view s_;
  // Cursor into s_, shared by every reading method.
  size_t pos_ = 0;
  // Current class nesting depth, checked against the limit in classFragment.
  int depth_ = 0;
  // Cleared by fail and failText and never set again.
  bool ok_ = true;
  std::string out_;
};

}  // namespace

// Gives the translated PCRE2 source, or kRegexError when the Translator refuses the input.
Result<std::string> PatternRegex::translate(std::string_view ecmaSource) {
  auto out = Translator(ecmaSource).run();
  if (!out) return fail(kRegexError);
  return std::move(*out);
}

Result<PatternRegex> PatternRegex::compile(std::string_view ecmaSource, bool ignoreCase) {
  auto source = translate(ecmaSource);
  if (!source) return fail(source.error());
  // DOLLAR_ENDONLY makes '$' match only at the very end, MATCH_UNSET_BACKREF lets an unset
  // backreference match empty text as in ECMAScript, and NEVER_BACKSLASH_C refuses \C.
  uint32_t options = PCRE2_UTF | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_BACKSLASH_C;
  if (ignoreCase) options |= PCRE2_CASELESS;
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source->data()), source->size(), options,
                                   &errorCode, &errorOffset, nullptr);
  if (!code) return fail(kRegexError);
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter when JIT is unavailable
  PatternRegex regex;
  // The shared_ptr frees the code with pcre2_code_free when the last copy of the PatternRegex goes
  // away.
  regex.code_ = std::shared_ptr<pcre2_code>(code, pcre2_code_free);
  uint32_t captures = 0;
  // Number of capture groups, named or not, which sizes the groups output of match.
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
  regex.captureCount_ = captures;
  return regex;
}

bool PatternRegex::match(std::string_view subject, std::vector<std::optional<std::string_view>>* groups) const {
  // Match data is made on each call from the pattern, so match stores nothing in the object.
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
      pcre2_match_data_create_from_pattern(code_.get(), nullptr), pcre2_match_data_free);
  if (!data) return false;
  auto run = [&](uint32_t options) {
    return pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, options,
                       data.get(), nullptr);
  };
  int rc = run(0);
  // The JIT's small default stack can run out where the interpreter (on the heap) does not.
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT) rc = run(PCRE2_NO_JIT);
  if (rc < 0) return false;  // no match, or the match limit was reached
  if (groups) {
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    groups->clear();
    // One entry per capture group in order: an unset group gives nullopt, a set group a view into
    // subject, so subject must outlive the results.
    for (size_t k = 1; k <= captureCount_; ++k) {
      if (ovector[2 * k] == PCRE2_UNSET) groups->push_back(std::nullopt);
      else groups->push_back(subject.substr(ovector[2 * k], ovector[2 * k + 1] - ovector[2 * k]));
    }
  }
  return true;
}

}  // namespace mv::urlpattern
