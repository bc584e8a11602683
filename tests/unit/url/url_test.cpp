// Behaviour of the Url type beyond the shared test data: the interface others build on.

#include <gtest/gtest.h>

#include "base/url.h"

namespace {

TEST(Url, ComponentsAreViewsIntoHref) {
  auto url = mv::Url::parse("HTTPS://user:pa%20ss@Example.COM:8443/a/./b/../c?q=1#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "https://user:pa%20ss@example.com:8443/a/c?q=1#frag");
  EXPECT_EQ(url->protocol(), "https:");
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->username(), "user");
  EXPECT_EQ(url->password(), "pa%20ss");
  EXPECT_EQ(url->host(), "example.com:8443");
  EXPECT_EQ(url->hostname(), "example.com");
  EXPECT_EQ(url->port(), "8443");
  EXPECT_EQ(url->portNumber(), 8443);
  EXPECT_EQ(url->pathname(), "/a/c");
  EXPECT_EQ(url->search(), "?q=1");
  EXPECT_EQ(url->hash(), "#frag");
  EXPECT_EQ(url->origin(), "https://example.com:8443");
  EXPECT_TRUE(url->isSpecial());
  EXPECT_TRUE(url->hasHost());
  EXPECT_FALSE(url->hasOpaquePath());
  const char* begin = url->href().data();
  const char* end = begin + url->href().size();
  for (std::string_view part : {url->username(), url->hostname(), url->pathname(), url->search(), url->hash()})
    EXPECT_TRUE(part.data() >= begin && part.data() + part.size() <= end);
}

TEST(Url, EmptyQueryAndFragmentAreKeptInHrefButNotInGetters) {
  auto url = mv::Url::parse("https://example.com/?#");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "https://example.com/?#");
  EXPECT_EQ(url->search(), "");
  EXPECT_EQ(url->hash(), "");
  EXPECT_TRUE(url->hasQuery());
  EXPECT_TRUE(url->hasFragment());
  EXPECT_EQ(url->hrefWithoutFragment(), "https://example.com/?");
}

TEST(Url, DefaultPortIsDropped) {
  auto url = mv::Url::parse("https://example.com:443/");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->port(), "");
  EXPECT_EQ(url->portNumber(), std::nullopt);
  EXPECT_EQ(url->host(), "example.com");
}

// Updater endpoints carry "{{target}}"-style placeholders; the path percent-encodes the braces, the
// query keeps them, so a normalised endpoint can still be filled in on its query side only.
TEST(Url, BracesAreEncodedInThePathButNotInTheQuery) {
  auto url = mv::Url::parse("https://releases.example.com/{{target}}/{{arch}}/{{current_version}}?v={{current_version}}");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->pathname(), "/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D");
  EXPECT_EQ(url->search(), "?v={{current_version}}");
}

TEST(Url, RelativeReferencesResolveAgainstTheBase) {
  struct Case {
    const char* input;
    const char* base;
    const char* href;
  };
  const Case cases[] = {
      {"../x?y", "https://a.example/b/c/d", "https://a.example/b/x?y"},
      {"//other.example/p", "https://a.example/b", "https://other.example/p"},
      {"#only", "morvelant://localhost/index.html?q", "morvelant://localhost/index.html?q#only"},
      {"?q2", "https://a.example/p?q1#f", "https://a.example/p?q2"},
      {"", "https://a.example/p?q#f", "https://a.example/p?q"},
  };
  for (const Case& c : cases) {
    auto url = mv::Url::parse(c.input, c.base);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->href(), c.href) << c.input;
  }
}

TEST(Url, FailuresCarryTheParsersMessage) {
  for (const char* input : {"", "no-scheme", "https://", "https://exa mple.com/", "http://[::1/", "http://1.2.3.256/",
                            "https://example.com:65536/", "https://xn--a.ß/"}) {
    auto url = mv::Url::parse(input);
    ASSERT_FALSE(url) << input;
    EXPECT_EQ(url.error(), "invalid URL");
  }
  EXPECT_FALSE(mv::Url::parse("x", "not a base"));
  EXPECT_FALSE(mv::Url::parse("x", "mailto:opaque"));  // a base with an opaque path takes only fragments
}

TEST(Url, HostForms) {
  struct Case {
    const char* input;
    const char* hostname;
  };
  const Case cases[] = {
      {"http://0x7f.1/", "127.0.0.1"},
      {"http://017700000001/", "127.0.0.1"},
      {"http://[0:0:0:0:0:ffff:7f00:1]/", "[::ffff:7f00:1]"},
      {"http://BÜCHER.example/", "xn--bcher-kva.example"},
      {"morvelant://Open/Path", "Open"},  // opaque hosts keep their case
      {"http://%41.example/", "a.example"},
  };
  for (const Case& c : cases) {
    auto url = mv::Url::parse(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->hostname(), c.hostname) << c.input;
  }
}

TEST(Url, OriginsOfLocalAndOpaqueUrls) {
  EXPECT_EQ(mv::Url::parse("morvelant://localhost/index.html")->origin(), "null");
  EXPECT_EQ(mv::Url::parse("file:///tmp/x")->origin(), "null");
  EXPECT_EQ(mv::Url::parse("blob:https://a.example:8080/uuid")->origin(), "https://a.example:8080");
  EXPECT_EQ(mv::Url::parse("blob:data:text/plain,x")->origin(), "null");
  EXPECT_EQ(mv::Url::parse("ws://a.example:80/")->origin(), "ws://a.example");
}

TEST(Url, OpaquePathsAndPathGuard) {
  auto mail = mv::Url::parse("mailto:someone@example.com");
  ASSERT_TRUE(mail);
  EXPECT_TRUE(mail->hasOpaquePath());
  EXPECT_FALSE(mail->hasHost());
  EXPECT_EQ(mail->pathname(), "someone@example.com");
  // A host-less path that starts with an empty segment is written with a "/." guard, which the
  // pathname leaves out.
  auto guarded = mv::Url::parse("web+demo:/.//not-a-host/");
  ASSERT_TRUE(guarded);
  EXPECT_EQ(guarded->href(), "web+demo:/.//not-a-host/");
  EXPECT_EQ(guarded->pathname(), "//not-a-host/");
  auto reparsed = mv::Url::parse(guarded->href());
  ASSERT_TRUE(reparsed);
  EXPECT_EQ(reparsed->href(), guarded->href());
}

TEST(Url, TabsNewlinesAndOuterSpacesAreRemoved) {
  auto url = mv::Url::parse(" \thttps://exa\nmple.com/a\tb \r\n");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "https://example.com/ab");
}

}  // namespace
