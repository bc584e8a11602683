/*
 * Checks the update manifest reader in two steps: parseManifestDocument turns the body into a JSON
 * document, and readUpdateManifest turns that document into an UpdateManifest. The read helper
 * chains the two and prefixes parse failures with "JSON: ". The cases compare exact error messages
 * and cover both manifest forms: top-level url and signature, or a per-platform table. They also
 * cover version parsing with leading v removal and the raw document keeping the body's key order.
 */
#include <gtest/gtest.h>

#include "updater/manifest.h"

namespace mv::updater {
namespace {

Result<UpdateManifest> read(const std::string& body) {
  auto doc = parseManifestDocument(body);
  if (!doc) return fail("JSON: " + doc.error());
  return readUpdateManifest(*doc);
}

TEST(Manifest, RejectionsCarryTheReaderMessage) {
  struct Case {
    const char* body;
    const char* error;
  };
  // A null error marks the bad pub_date case, where only the message's prefix is fixed and the
  // rest comes from the date parser. "name" counts as the same field as "version", so giving both
  // is reported as a duplicate, just like repeating "version" itself. A duplicate key inside a
  // platform entry is refused the same way instead of the last value winning.
  const Case cases[] = {
      {R"({"url":"https://x/p","signature":"s"})", "missing field `version`"},
      {R"({"version":"1.0.0","signature":"s"})", "the `url` field was not set on the updater response"},
      {R"({"version":"1.0.0","url":"https://x/p"})", "the `signature` field was not set on the updater response"},
      {R"({"name":"1.0.0","version":"1.0.0","url":"https://x/p","signature":"s"})", "duplicate field `version`"},
      {R"({"version":"1.0.0","version":"1.0.1","url":"https://x/p","signature":"s"})", "duplicate field `version`"},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://x/p","url":"https://x/q","signature":"s"}}})",
       "duplicate field `url`"},
      {R"({"version":5,"url":"https://x/p","signature":"s"})", "invalid type: integer `5`, expected a string"},
      {R"({"version":"1.0","url":"https://x/p","signature":"s"})",
       "unexpected end of input while parsing patch version number"},
      {R"({"version":"1.0.0","pub_date":"2024-13-01T00:00:00Z","url":"https://x/p","signature":"s"})", nullptr},
      {R"({"version":"1.0.0","url":"not a url","signature":"s"})", "invalid URL"},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"signature":"s"}}})", "missing field `url`"},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://x/p"}}})", "missing field `signature`"},
  };
  for (const auto& c : cases) {
    auto r = read(c.body);
    ASSERT_FALSE(r.ok()) << c.body;
    if (c.error) {
      EXPECT_EQ(r.error(), c.error) << c.body;
    } else {
      EXPECT_TRUE(r.error().starts_with("invalid value for `pub_date`: ")) << r.error();
    }
  }
}

TEST(Manifest, ReadsBothFormsAndStripsEveryLeadingV) {
  // The version arrives under "name" with two leading v's, and both are stripped. The pre-release
  // and build parts survive toString unchanged. The +01:00 offset is stored as 60 minutes, and
  // without a "platforms" object the top-level url is used.
  auto dynamic = read(R"({"name":"vv1.2.3-beta.1+7","notes":"n","pub_date":"2024-01-02T03:04:05+01:00",
                          "url":"https://x/p.tar.gz","signature":"sig"})");
  ASSERT_TRUE(dynamic.ok()) << dynamic.error();
  EXPECT_EQ(dynamic->version.toString(), "1.2.3-beta.1+7");
  EXPECT_EQ(dynamic->notes, "n");
  ASSERT_TRUE(dynamic->pub_date);
  EXPECT_EQ(dynamic->pub_date->offsetMinutes, 60);
  EXPECT_FALSE(dynamic->platforms);
  EXPECT_EQ(dynamic->url->href(), "https://x/p.tar.gz");

  // Static form wins over top-level url/signature, which are then ignored.
  auto both = read(R"({"version":"1.0.0","url":"https://x/top","signature":"top",
                       "platforms":{"linux-x86_64":{"url":"https://x/linux","signature":"ls"}}})");
  ASSERT_TRUE(both.ok()) << both.error();
  ASSERT_TRUE(both->platforms);
  EXPECT_EQ(both->findPlatform("linux-x86_64")->url.href(), "https://x/linux");
  EXPECT_EQ(both->findPlatform("darwin-x86_64"), nullptr);
}

// Checks that dump reproduces the body byte for byte. The document therefore keeps insertion order
// and unknown keys: "zeta" stays first, and inside "extra", "b" stays before "a". A body that is
// not JSON fails already at the parse step.
TEST(Manifest, RawJsonKeepsKeyOrderAndUnknownKeys) {
  const std::string body = R"({"zeta":1,"version":"1.0.0","extra":{"b":1,"a":2},"url":"https://x/p","signature":"s"})";
  auto doc = parseManifestDocument(body);
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(doc->json.dump(), body);
  EXPECT_FALSE(parseManifestDocument("<html>nope</html>").ok());
}

}  // namespace
}  // namespace mv::updater
