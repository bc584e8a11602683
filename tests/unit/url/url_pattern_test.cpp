// URL patterns as the access policy uses them, and the ECMAScript-to-PCRE2 translation of their
// regular expressions.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/url.h"
#include "base/url_pattern.h"
#include "base/url_pattern_regex.h"

namespace {

using nlohmann::json;
using mv::urlpattern::PatternRegex;

mv::Url url(std::string_view s) {
  auto parsed = mv::Url::parse(s);
  EXPECT_TRUE(parsed) << s;
  return *parsed;
}

// A remote grant matches a page URL on all eight components.
TEST(UrlPattern, MatchesPageUrlsOnAllComponents) {
  auto pattern = mv::UrlPattern::compile("https://*.morvelant.de/app/*");
  ASSERT_TRUE(pattern) << pattern.error();
  struct Case {
    const char* url;
    bool matches;
  };
  const Case cases[] = {
      {"https://app.morvelant.de/app/", true},
      {"https://app.morvelant.de/app/x/y?q=1#h", true},
      {"https://APP.Morvelant.DE:443/app/x", true},
      {"https://morvelant.de/app/x", false},           // "*." needs a subdomain
      {"http://app.morvelant.de/app/x", false},        // protocol
      {"https://app.morvelant.de:8443/app/x", false},  // port: the pattern's is the default
      {"https://app.morvelant.de/other", false},       // pathname
      {"https://app.morvelant.de.evil.example/app/", false},
      {"https://user:pw@app.morvelant.de/app/", true},  // username/password open in a string pattern
  };
  for (const Case& c : cases) EXPECT_EQ(pattern->test(url(c.url)), c.matches) << c.url;

  auto strict = mv::UrlPattern::compile(json{{"protocol", "https"}, {"username", ""}, {"password", ""},
                                             {"hostname", "app.morvelant.de"}, {"port", ""}, {"pathname", "/*"},
                                             {"search", "*"}, {"hash", "*"}});
  ASSERT_TRUE(strict) << strict.error();
  EXPECT_TRUE(strict->test(url("https://app.morvelant.de/x")));
  EXPECT_FALSE(strict->test(url("https://user@app.morvelant.de/x")));
  EXPECT_FALSE(strict->test(url("https://:pw@app.morvelant.de/x")));
}

TEST(UrlPattern, ExecReportsNamedAndNumberedGroups) {
  auto pattern = mv::UrlPattern::compile("https://:sub.example.com/books/:id(\\d+)/:rest*");
  ASSERT_TRUE(pattern) << pattern.error();
  auto result = pattern->exec("https://shop.example.com/books/42");
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)["inputs"], json::array({"https://shop.example.com/books/42"}));
  EXPECT_EQ((*result)["hostname"]["groups"], (json{{"sub", "shop"}}));
  EXPECT_EQ((*result)["pathname"]["input"], "/books/42");
  EXPECT_EQ((*result)["pathname"]["groups"]["id"], "42");
  EXPECT_TRUE((*result)["pathname"]["groups"]["rest"].is_null());  // an unmatched group is undefined
  EXPECT_EQ((*result)["search"]["groups"], (json{{"0", ""}}));
  EXPECT_FALSE(pattern->exec("https://shop.example.com/books/x"));
  EXPECT_TRUE(pattern->hasRegExpGroups());
  EXPECT_EQ(pattern->pattern(mv::UrlPattern::Pathname), "/books/:id(\\d+)/:rest*");
}

TEST(UrlPattern, RelativePatternsAndBaseUrls) {
  EXPECT_FALSE(mv::UrlPattern::compile("/books/*"));  // no protocol and no base
  auto pattern = mv::UrlPattern::compile("/books/*", "https://example.com/shop/");
  ASSERT_TRUE(pattern) << pattern.error();
  EXPECT_TRUE(pattern->test("https://example.com/books/1"));
  EXPECT_TRUE(pattern->test("books/1", "https://example.com/"));
  EXPECT_FALSE(pattern->test("https://example.org/books/1"));
  EXPECT_FALSE(pattern->test("not a url"));
  EXPECT_FALSE(mv::UrlPattern::compile(json{{"pathname", "/x"}}, "https://example.com"));
}

TEST(UrlPattern, IgnoreCaseOption) {
  auto pattern = mv::UrlPattern::compile(json{{"pathname", "/Straße/*"}}, std::nullopt, {.ignoreCase = true});
  ASSERT_TRUE(pattern) << pattern.error();
  EXPECT_TRUE(pattern->test("https://x.example/straße/a"));
  EXPECT_TRUE(pattern->test("https://x.example/STRASSE/a") == false);  // percent-encoded bytes, no folding
  EXPECT_TRUE(pattern->test("https://x.example/STRAßE/a"));
}

TEST(UrlPattern, CompileFailures) {
  for (const char* bad : {"https://example.com/:id(", "https://example.com/(?R)", "https://example.com/:a/:a",
                          "https://example.com/{", "https://exa mple.com/", "https://example.com:99999/"}) {
    auto pattern = mv::UrlPattern::compile(bad);
    ASSERT_FALSE(pattern) << bad;
    EXPECT_EQ(pattern.error().rfind("invalid pattern", 0), 0u) << pattern.error();
  }
  EXPECT_FALSE(mv::UrlPattern::compile(json{{"pathname", 5}}));
  EXPECT_FALSE(mv::UrlPattern::compile(json::array(), std::nullopt, {}));
}

// One compiled pattern serves many threads at once (the access policy is shared).
TEST(UrlPattern, ConcurrentMatching) {
  auto pattern = mv::UrlPattern::compile("https://:sub.example.com/:id(\\d+)");
  ASSERT_TRUE(pattern);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        const bool even = (i + t) % 2 == 0;
        auto r = pattern->exec(even ? "https://a.example.com/" + std::to_string(i) : "https://a.example.com/x");
        if (r.has_value() != even || (even && (*r)["pathname"]["groups"]["id"] != std::to_string(i))) ++mismatches;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches, 0);
}

TEST(PatternRegex, EcmaScriptFeaturesRunOnPcre2) {
  struct Case {
    const char* source;
    const char* subject;
    bool matches;
  };
  const Case cases[] = {
      {"^(?<year>\\d{4})-(?<month>\\d{2})$", "2024-05", true},
      {"^(?<=a)b$", "b", false},
      {"^a(?<=a)b$", "ab", true},
      {"^\\p{L}+$", "Ωmega", true},
      {"^\\p{Script=Greek}+$", "Ω", true},
      {"^\\u{1F6B2}$", "🚲", true},
      {"^\\uD83D\\uDEB2$", "🚲", true},
      {"^[^]$", "\n", true},
      {"^[]$", "", false},
      {"^[\\d&&[0-4]]$", "3", true},
      {"^[\\d&&[0-4]]$", "7", false},
      {"^[\\w--\\d]+$", "abc", true},
      {"^[\\w--\\d]+$", "a1", false},
      {"^[^\\d&&[0-4]]$", "7", true},
      {"^(a)\\1$", "aa", true},
      {"^\\k<x>(?<x>a)$", "a", true},  // a reference to a group not yet set matches empty
      {"^a{2,3}$", "aaaa", false},
      {"^\\v$", "\x0b", true},
      {"^#$", "#", true},
      {"^[#\\-]$", "-", true},
  };
  for (const Case& c : cases) {
    auto regex = PatternRegex::compile(c.source, false);
    ASSERT_TRUE(regex) << c.source;
    EXPECT_EQ(regex->match(c.subject, nullptr), c.matches) << c.source << " on " << c.subject;
  }
}

// Long subjects exhaust the JIT's default stack; the match must still succeed.
TEST(PatternRegex, LongSubjectsStillMatch) {
  auto regex = PatternRegex::compile("^(?:a|bc)*$", false);
  ASSERT_TRUE(regex);
  EXPECT_TRUE(regex->match(std::string(20000, 'a'), nullptr));
  EXPECT_FALSE(regex->match(std::string(20000, 'a') + "b", nullptr));
}

TEST(PatternRegex, RefusesWhatEcmaScriptRefuses) {
  for (const char* source : {"(?R)", "a++", "a*+", "\\A", "a\\z", "(?i)a", "(?>a)", "(?|a)", "(?#c)", "\\Qa\\E",
                             "\\K", "\\h", "\\R", "a{", "}", "]", "{1}", "\\m", "[a-\\d]", "[(]", "[a&&&b]",
                             "(?P<n>a)", "\\x{41}", "\\01", "[\\q{ab}]", "(a", "a)", "*", "(?=a)*"}) {
    EXPECT_FALSE(PatternRegex::compile(source, false)) << source;
  }
}

}  // namespace
