/*
 * Tests GlobPattern through compile and matches. A table of pattern and text pairs fixes
 * whole-string, case-sensitive matching with *, ? and bracket classes. Malformed classes must fail
 * to compile, and a many-star pattern against a long input must finish quickly.
 */
#include "base/glob.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

TEST(GlobPattern, MatchesWholeLabelCaseSensitively) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // Per this table, '?' takes one whole character even when it spans several UTF-8 bytes ("ä"). A
  // backslash is an ordinary character, not an escape. '.', parentheses and braces match only
  // themselves. A ']' right after '[' or '[!' belongs to the class.
  const Case cases[] = {
      {"main", "main", true},      {"main", "main2", false},   {"main", "Main", false},
      {"main", "mai", false},      {"main", "", false},        {"", "", true},
      {"*", "", true},             {"*", "anything", true},    {"main*", "main", true},
      {"main*", "main-2", true},   {"*main", "xmain", true},   {"*main", "mainx", false},
      {"a*b*c", "abc", true},      {"a*b*c", "axxbyyc", true}, {"a*b*c", "axxbyy", false},
      {"a*b", "abab", true},       {"a*ab", "aaab", true},     {"**", "x", true},
      {"?", "", false},            {"?", "a", true},           {"?", "ab", false},
      {"win-?", "win-7", true},    {"?", "ä", true},           {"??", "ä", false},
      {"[abc]", "b", true},        {"[abc]", "d", false},      {"[!abc]", "d", true},
      {"[!abc]", "a", false},      {"[a-z]x", "qx", true},     {"[a-z]x", "Qx", false},
      {"[]a]", "]", true},         {"[!]]", "]", false},       {"[a-]", "-", true},
      {"[!a-z]*", "Main", true},   {"\\*", "*", false},      {"\\*", "\\anything", true},
      {"m.in", "main", false},     {"(x)", "(x)", true},       {"{a,b}", "a", false},
  };
  for (const auto& c : cases) {
    auto pattern = GlobPattern::compile(c.pattern);
    ASSERT_TRUE(pattern.ok()) << c.pattern << ": " << pattern.error();
    EXPECT_EQ(pattern->matches(c.text), c.matches) << c.pattern << " vs " << c.text;
  }
}

TEST(GlobPattern, RefusesMalformedClasses) {
  for (const char* pattern : {"[abc", "[!", "[", "[]", "main[", "[z-a]"}) {
    auto compiled = GlobPattern::compile(pattern);
    EXPECT_FALSE(compiled.ok()) << pattern;
  }
}

TEST(GlobPattern, ManyStarsDoNotBlowUp) {
  // Backtracking only to the last star keeps this quick; a naive recursive matcher would not finish.
  auto pattern = GlobPattern::compile("*a*a*a*a*a*a*a*a*a*a*a*a*b");
  ASSERT_TRUE(pattern.ok());
  // The input has 5000 'a's and no 'b', so the final 'b' can never match and the result must be
  // false.
  EXPECT_FALSE(pattern->matches(std::string(5000, 'a')));
}

}  // namespace
}  // namespace mv
