// The packaging tool against the real minisign, both ways, and the manifests it writes.
#include <gtest/gtest.h>

#include "tests/unit/updater/test_support.h"
#include "updater/base64.h"
#include "updater/manifest.h"
#include "updater/minisign.h"

namespace mv::updater {
namespace {

namespace fs = std::filesystem;

// Signs the same file with hearth in both forms and checks each result with the minisign
// command-line tool and with verify_package.
TEST(Hearth, SignaturesInteroperateWithMinisign) {
  test::TempDir dir;
  const auto keys = test::makeMinisignKeys(dir.path(), "k");
  const std::string data(70000, 'q');
  test::writeFile(dir / "file", data);
  for (bool legacy : {false, true}) {
    std::vector<std::string> argv = {HEARTH_PATH, "sign", "--secret-key", keys.secretKey.string()};
    if (legacy) argv.push_back("--legacy");
    argv.push_back((dir / "file").string());
    const auto signedOut = test::run(argv);
    ASSERT_EQ(signedOut.status, 0) << signedOut.output;
    // minisign -V accepts both forms; -H demands the prehashed one.
    auto verify = test::run({"minisign", "-V", "-p", keys.publicKey.string(), "-m", (dir / "file").string(), "-x",
                             (dir / "file.sig").string()});
    EXPECT_EQ(verify.status, 0) << verify.output;
    auto hashedOnly = test::run({"minisign", "-V", "-H", "-p", keys.publicKey.string(), "-m",
                                 (dir / "file").string(), "-x", (dir / "file.sig").string()});
    // Only the non-legacy output passes -H, which proves that --legacy really switches the form.
    EXPECT_EQ(hashedOnly.status == 0, !legacy) << hashedOnly.output;
    // verify_package takes the whole .sig file base64-encoded, not just its signature line.
    const std::string sig = base64Encode(test::readFile(dir / "file.sig"));
    EXPECT_TRUE(verify_package({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()}, sig,
                               keys.pubkeyBase64)
                    .ok());
  }
  const auto pub = test::run({HEARTH_PATH, "pubkey", "--secret-key", keys.secretKey.string()});
  // The first line of a minisign key file is a free-form comment, so only the text from the first
  // newline on is compared.
  EXPECT_EQ(pub.output.substr(pub.output.find('\n')), test::readFile(keys.publicKey).substr(test::readFile(keys.publicKey).find('\n')));
}

// Runs bundle twice, first with --platform to get a static manifest with a per-platform table,
// then without it to get a dynamic manifest with a top-level signature.
TEST(Hearth, BundleWritesStaticAndDynamicManifests) {
  test::TempDir dir;
  const auto keys = test::makeMinisignKeys(dir.path(), "k");
  fs::create_directories(dir / "App");
  test::writeFile(dir / "App/file", "x");
  for (bool isStatic : {true, false}) {
    std::vector<std::string> argv = {HEARTH_PATH, "bundle", "--app-dir", (dir / "App").string(), "--out",
                                     (dir / "pkg.tar.gz").string(), "--secret-key", keys.secretKey.string(),
                                     "--version", "v2.1.0", "--notes", "Fixes", "--pub-date", "2024-05-01T10:00:00Z",
                                     "--url", "https://cdn.example/pkg.tar.gz"};
    // Only the static run gets a platform, which decides whether manifest->platforms is present
    // and where the signature is read from.
    if (isStatic) argv.insert(argv.end(), {"--platform", "linux-x86_64"});
    const auto out = test::run(argv);
    ASSERT_EQ(out.status, 0) << out.output;
    const std::string text = test::readFile(dir / "pkg.json");
    auto doc = parseManifestDocument(text);
    ASSERT_TRUE(doc.ok());
    auto manifest = readUpdateManifest(*doc);
    ASSERT_TRUE(manifest.ok()) << manifest.error();
    EXPECT_EQ(manifest->version.toString(), "2.1.0");
    EXPECT_EQ(manifest->notes, "Fixes");
    EXPECT_EQ(manifest->platforms.has_value(), isStatic);
    const std::string sig = isStatic ? manifest->findPlatform("linux-x86_64")->signature : *manifest->signature;
    const std::string package = test::readFile(dir / "pkg.tar.gz");
    EXPECT_TRUE(verify_package({reinterpret_cast<const std::uint8_t*>(package.data()), package.size()}, sig,
                               keys.pubkeyBase64)
                    .ok());
    auto listing = test::run({"tar", "tzf", (dir / "pkg.tar.gz").string()});
    // The archive holds the app directory under its own name, with nothing from the path above it.
    EXPECT_EQ(listing.output, "App/\nApp/file\n");
  }
  const auto bad = test::run({HEARTH_PATH, "bundle", "--app-dir", (dir / "App").string(), "--out",
                              (dir / "p.tar.gz").string(), "--secret-key", keys.secretKey.string(), "--version",
                              "two", "--url", "https://x/p"});
  // A version that is not a semantic version makes the tool exit with status 2.
  EXPECT_EQ(bad.status, 2);
}

}  // namespace
}  // namespace mv::updater
