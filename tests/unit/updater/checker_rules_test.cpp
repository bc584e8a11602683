/*
 * Checks the updater's rules that need no network: which config sections load and with what error,
 * how endpoint templates are filled, which platform keys are tried, how versions compare, where
 * the install location lies, and what build_checker rejects before any request. Several tests are
 * table-driven, with each case carrying an input and its expected outcome, and a failing case
 * prints its input. The helpers v and manifestOf turn version strings into parsed SemVer values
 * and manifests. Both dereference the parse result, so they must only be given text that parses.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/unit/updater/test_support.h"
#include "updater/checker.h"
#include "updater/install_location.h"
#include "updater/service_config.h"

namespace mv::updater {
namespace {

namespace fs = std::filesystem;

SemVer v(const char* text) { return *SemVer::parse(text); }

// Wraps version in a minimal dynamic manifest, and only its version field is read by the tests
// that use it. The text is spliced into the JSON as it is, so it must not contain a double quote.
UpdateManifest manifestOf(const char* version) {
  auto doc = parseManifestDocument(std::string(R"({"version":")") + version +
                                   R"(","url":"https://x/p","signature":"s"})");
  return *readUpdateManifest(*doc);
}

TEST(UpdateServiceConfig, LoadingRules) {
  using nlohmann::json;
  struct Case {
    json section;
    const char* error;  // nullptr: accepted
  };
  // An empty pubkey string is accepted but a missing one is not. An http endpoint fails unless the
  // insecure-transport flag is set, in either its camelCase or kebab-case spelling. Wrong JSON
  // types fail with messages that quote the value and name the expected type.
  const Case cases[] = {
      {json::parse(R"({"endpoints":["https://a.example/u"],"pubkey":""})"), nullptr},
      {json::parse(R"({"endpoints":["https://a.example/u"]})"), "missing field `pubkey`"},
      {json::parse(R"({"endpoints":["http://a.example/u"],"pubkey":""})"),
       "The configured updater endpoint must use a secure protocol like `https`."},
      {json::parse(R"({"endpoints":["http://a.example/u"],"pubkey":"","dangerousInsecureTransportProtocol":true})"), nullptr},
      {json::parse(R"({"endpoints":["http://a.example/u"],"pubkey":"","dangerous-insecure-transport-protocol":true})"), nullptr},
      {json::parse(R"({"endpoints":["relative/path"],"pubkey":""})"), "invalid URL"},
      {json::parse(R"({"endpoints":"https://a.example","pubkey":""})"),
       "invalid type: string \"https://a.example\", expected a sequence"},
      {json::parse(R"({"pubkey":"","dangerousAcceptInvalidCerts":"yes"})"),
       "invalid type: string \"yes\", expected a boolean"},
  };
  // Errors are compared as whole strings, so any change to the loader's wording fails this test.
  for (const auto& c : cases) {
    auto r = loadUpdateServiceConfig(c.section);
    if (c.error) {
      ASSERT_FALSE(r.ok()) << c.section;
      EXPECT_EQ(r.error(), c.error) << c.section;
    } else {
      EXPECT_TRUE(r.ok()) << c.section << r.error();
    }
  }
  // Mixes kebab-case and camelCase flags and adds a windows section, showing that both spellings
  // set the same fields and that the extra section does not stop loading.
  auto cfg = loadUpdateServiceConfig(json::parse(
      R"({"endpoints":["https://a.example/api/{{target}}/{{current_version}}?v={{current_version}}"],"pubkey":"k",
          "dangerous-accept-invalid-certs":true,"dangerousAcceptInvalidHostnames":true,"windows":{"installMode":"quiet"}})"));
  ASSERT_TRUE(cfg.ok());
  // Braces are percent-encoded in the path and kept in the query.
  EXPECT_EQ(cfg->endpoints[0].href(),
            "https://a.example/api/%7B%7Btarget%7D%7D/%7B%7Bcurrent_version%7D%7D?v={{current_version}}");
  EXPECT_TRUE(cfg->dangerousAcceptInvalidCerts);
  EXPECT_TRUE(cfg->dangerousAcceptInvalidHostnames);
}

// encodeVersionForUrl turns '+' into %2B but leaves '-' alone. fillEndpointTemplate replaces each
// placeholder whether it appears raw, as in the query, or percent-encoded, as in the path. The
// version is passed already encoded and is inserted unchanged, so 1.0.0%2Bb appears in both
// places.
TEST(Templating, BothPlaceholderFormsGiveTheSameText) {
  EXPECT_EQ(encodeVersionForUrl("1.0.0+build.5"), "1.0.0%2Bbuild.5");
  EXPECT_EQ(encodeVersionForUrl("1.0.0-rc.1"), "1.0.0-rc.1");
  const std::string filled = fillEndpointTemplate(
      "https://a.example/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D/%7B%7Bbundle_type%7D%7D"
      "?v={{current_version}}&t={{target}}&a={{arch}}&k={{bundle_type}}",
      "1.0.0%2Bb", "linux", "x86_64", "unknown");
  EXPECT_EQ(filled, "https://a.example/linux/x86_64/1.0.0%2Bb/unknown?v=1.0.0%2Bb&t=linux&a=x86_64&k=unknown");
}

// The test asserts that the build under test is linux x86_64, which gives one key. A darwin target
// with bundle type app gives the most specific key first, then the os-arch key.
TEST(PlatformKeys, ThisBuildAndAMacBuild) {
  EXPECT_EQ(candidatePlatformKeys(buildPlatform()), (std::vector<std::string>{"linux-x86_64"}));
  EXPECT_EQ(candidatePlatformKeys({"darwin", "x86_64", "app"}),
            (std::vector<std::string>{"darwin-x86_64-app", "darwin-x86_64"}));
}

TEST(VersionDecision, PrecedenceAndDowngrades) {
  struct Case {
    const char* current;
    const char* offered;
    bool newer;
    bool differs;
  };
  const Case cases[] = {
      {"1.0.0", "v1.0.0", false, false},   {"1.0.0-beta.2", "1.0.0", true, true},
      {"1.0.0+1", "1.0.0+2", true, true},  {"1.0.0", "0.9.0", false, true},
      {"1.0.0", "1.0.1", true, true},      {"1.0.0-alpha.10", "1.0.0-alpha.9", false, true},
      {"1.0.0+01", "1.0.0+1", false, true}, {"1.0.0-rc.1", "1.0.0-rc.1.1", true, true},
  };
  const auto downgrades = allowDowngradesComparator();
  for (const auto& c : cases) {
    const auto m = manifestOf(c.offered);
    EXPECT_EQ(isNewer(v(c.current), m), c.newer) << c.current << " vs " << c.offered;
    EXPECT_EQ(downgrades(v(c.current), m), c.differs) << c.current << " vs " << c.offered;
  }
}

// A path inside a .app bundle gives the bundle directory, and any other path gives the
// executable's directory. A bare file name has no directory and yields
// InstallLocationUndetermined.
TEST(InstallLocation, BundleOrExecutableDirectory) {
  EXPECT_EQ(*deriveInstallLocation("/Applications/X.app/Contents/MacOS/x"), fs::path("/Applications/X.app"));
  EXPECT_EQ(*deriveInstallLocation("/opt/morvelant/bin/morvelant"), fs::path("/opt/morvelant/bin"));
  auto none = deriveInstallLocation("morvelant");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), (UpdateError{UpdateErrorKind::InstallLocationUndetermined, kInstallLocationMessage}));
}

// The '..' segment resolves to the plain path. A path that reaches the file through a symbolic
// link is refused, and the message names the full path as it was given.
TEST(InstallLocation, ExecutablePathMustNotContainSymbolicLinks) {
  test::TempDir dir;
  fs::create_directories(dir / "real/bin");
  test::writeFile(dir / "real/bin/app", "");
  fs::create_directory_symlink(dir / "real", dir / "link");
  EXPECT_EQ(*captureExecutablePath(dir / "real/bin/../bin/app"), dir / "real/bin/app");
  auto viaLink = captureExecutablePath(dir / "link/bin/app");
  ASSERT_FALSE(viaLink.ok());
  EXPECT_NE(viaLink.error().find("symbolic link"), std::string::npos);
  EXPECT_NE(viaLink.error().find((dir / "link/bin/app").string()), std::string::npos);
}

// Neither failure needs a request. With no endpoints the result is EndpointsMissing even though
// the context is valid. An executable path that failed to capture surfaces as an Io error. With
// both valid, the install location comes from the executable path, as in the test above.
TEST(BuildChecker, FailuresBeforeAnyRequest) {
  UpdateServiceConfig config;
  UpdaterContext context{v("1.0.0"), fs::path("/opt/app/bin/app"), {}, nullptr, buildPlatform(), std::nullopt};
  auto empty = build_checker(config, {}, context);
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), (UpdateError{UpdateErrorKind::EndpointsMissing, kEndpointsMissingMessage}));

  config.endpoints.push_back(*Url::parse("https://a.example/"));
  // fail(...) puts an error where the executable path goes, as captureExecutablePath returns for a
  // linked path.
  UpdaterContext linked{v("1.0.0"), fail("the executable's path /x contains a symbolic link (/x)"), {}, nullptr,
                        buildPlatform(), std::nullopt};
  auto io = build_checker(config, {}, linked);
  ASSERT_FALSE(io.ok());
  EXPECT_EQ(io.error().kind, UpdateErrorKind::Io);

  auto ok = build_checker(config, {}, context);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->installLocation, fs::path("/opt/app/bin"));
}

}  // namespace
}  // namespace mv::updater
