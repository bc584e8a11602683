/*
 * Tests the shipped shell configuration built by buildShellConfig, along with the related
 * build-time values: the platform origin, package identity, default window icon and embedded
 * documents. The ShippedConfig fixture builds the configuration anew for each test and stops early
 * with the builder's error text.
 */
#include "src/config/shell_config.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace mv {
namespace {

class ShippedConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    auto built = buildShellConfig();
    // An ASSERT in SetUp ends the test before config is used in a half-built state.
    ASSERT_TRUE(built.ok()) << built.error();
    config = std::move(*built);
  }
  ShellConfig config;
};

TEST_F(ShippedConfig, HasOneMainWindowWithTheShippedValues) {
  ASSERT_EQ(config.windows.size(), 1u);
  const auto& w = config.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  ASSERT_EQ(w.url.kind, WindowUrl::Kind::External);
  // The window URL is the platform origin followed by a single slash.
  EXPECT_EQ(w.url.url->href(), std::string(platformOrigin()) + "/");
  EXPECT_TRUE(w.center);
  EXPECT_EQ(w.width, 1280);
  EXPECT_EQ(w.height, 800);
  EXPECT_EQ(w.minWidth, 900);
  EXPECT_EQ(w.minHeight, 600);
  // No maximum width is set, so the window can grow without limit.
  EXPECT_FALSE(w.maxWidth.has_value());
  EXPECT_EQ(w.title, "Morvelant");
  EXPECT_EQ(w.titleBarStyle, TitleBarStyle::Overlay);
  EXPECT_FALSE(w.hiddenTitle);
  EXPECT_FALSE(w.zoomHotkeysEnabled);
  EXPECT_TRUE(w.resizable);
}

TEST_F(ShippedConfig, TopLevelValues) {
  EXPECT_EQ(config.productName, "Morvelant");
  EXPECT_EQ(config.version, "0.1.0");
  EXPECT_EQ(config.identifier, "com.morvelant.desktop");
  EXPECT_FALSE(config.withGlobalApi);
  EXPECT_FALSE(config.trayIcon.has_value());
  ASSERT_TRUE(config.frontendDist.has_value());
  ASSERT_TRUE(std::holds_alternative<FrontendFolder>(*config.frontendDist));
  EXPECT_EQ(std::get<FrontendFolder>(*config.frontendDist).path, "../src");
  EXPECT_EQ(config.bundleIcons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                          "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_EQ(config.security.pattern, "brownfield");
  EXPECT_FALSE(config.security.csp.has_value());
  EXPECT_FALSE(config.security.freezePrototype);
  EXPECT_FALSE(config.security.assetProtocol.enabled);
  EXPECT_TRUE(config.security.capabilities.empty());
}

TEST_F(ShippedConfig, PluginSettingsPerService) {
  // pluginSettings returns the section keyed by the service name.
  EXPECT_EQ(config.pluginSettings("deep-link"), nlohmann::json::parse(R"({"desktop":{"schemes":["morvelant"]}})"));
  // The notification service has no section: it gets null, not an empty object.
  EXPECT_TRUE(config.pluginSettings("notification").is_null());
  const auto& updater = config.pluginSettings("updater");
  ASSERT_TRUE(updater.contains("pubkey"));
  EXPECT_EQ(updater["pubkey"], "");  // present and empty, not absent
  EXPECT_EQ(updater["endpoints"],
            nlohmann::json::array({std::string(platformOrigin()) +
                                   "/api/v1/desktop-update/{{target}}/{{current_version}}"}));
  // The updater section has exactly these two keys.
  EXPECT_EQ(updater.size(), 2u);
}

TEST(PlatformOrigin, IsTheBuildSettingWithoutTrailingSlash) {
  std::string expected = MORVELANT_PLATFORM_ORIGIN;
  while (!expected.empty() && expected.back() == '/') expected.pop_back();
  EXPECT_EQ(platformOrigin(), expected);
}

TEST(PackageIdentity, ShippedValues) {
  auto package = buildPackageInfo();
  ASSERT_TRUE(package.ok());
  EXPECT_EQ(package->name, "Morvelant");
  // The version string splits into major 0, minor 1 and patch 0, with no pre-release or build
  // parts.
  EXPECT_EQ(package->version.toString(), "0.1.0");
  EXPECT_EQ(package->version.major(), 0u);
  EXPECT_EQ(package->version.minor(), 1u);
  EXPECT_EQ(package->version.patch(), 0u);
  EXPECT_TRUE(package->version.preRelease().empty());
  EXPECT_TRUE(package->version.build().empty());
  EXPECT_EQ(package->authors, "Morvelant GmbH");
  EXPECT_EQ(package->description, "Morvelant Desktop App");
  EXPECT_EQ(package->packageName, "morvelant-desktop");
}

TEST(DefaultWindowIcon, IsOpaque32By32Rgba) {
  auto icon = defaultWindowIconRgba();
  // 32 × 32 pixels × 4 RGBA bytes = 4096.
  ASSERT_EQ(icon.size(), 4096u);
  // i starts at 3 and steps by 4, so only the alpha bytes are checked.
  for (std::size_t i = 3; i < icon.size(); i += 4) ASSERT_EQ(icon[i], 255) << "pixel " << i / 4;
  // Not a flat fill: the drawing has more than one colour.
  EXPECT_FALSE(std::equal(icon.begin() + 4, icon.end(), icon.begin(), [](auto, auto) { return false; }));
  bool varied = false;
  // Each pixel's RGB is compared with the first pixel's, and the loop stops at the first pixel
  // that differs.
  for (std::size_t i = 4; i < icon.size() && !varied; i += 4) varied = !std::equal(icon.begin(), icon.begin() + 3, icon.begin() + i);
  EXPECT_TRUE(varied);
}

TEST(EmbeddedDocuments, OnlyIndexHtmlDecompressesToTheLoadingPage) {
  // Exactly one document is embedded.
  EXPECT_EQ(embeddedDocumentPaths(), std::vector<std::string_view>{"/index.html"});
  auto page = embeddedDocument("/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_NE(page->find("<html lang=\"de\">"), std::string::npos);
  EXPECT_NE(page->find("<title>Morvelant</title>"), std::string::npos);
  EXPECT_NE(page->find("Morvelant wird geladen…"), std::string::npos);
  // The loading page redirects to the platform origin.
  EXPECT_NE(page->find("location.replace(\"" + std::string(platformOrigin()) + "\")"), std::string::npos);
  EXPECT_NE(page->find("animation: spin 0.8s linear infinite"), std::string::npos);
  EXPECT_FALSE(embeddedDocument("/missing").has_value());
  // The lookup needs the leading slash; the bare name is not found.
  EXPECT_FALSE(embeddedDocument("index.html").has_value());
}

}  // namespace
}  // namespace mv
