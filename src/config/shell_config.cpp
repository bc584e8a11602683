/*
 * Builds the compiled-in configuration and package record: one main window opened at the platform
 * origin, a front-end folder, bundle icons and per-service settings kept as a JSON object. The
 * origin comes from a build-time macro and is trimmed of trailing slashes on each use. Paths are
 * then joined to it with their own leading slash, so "/api/..." gives exactly one slash between
 * origin and path.
 */
#include "src/config/shell_config.h"

namespace mv {
namespace {

constexpr std::string_view kOrigin = MORVELANT_PLATFORM_ORIGIN;

std::string originWithPath(std::string_view path) {
  return std::string(platformOrigin()) + std::string(path);
}

Result<WindowSpec> mainWindow() {
  auto url = Url::parse(originWithPath("/"));
  if (!url) return fail("invalid window url: " + url.error());
  WindowSpec spec;
  spec.label = "main";
  spec.url = WindowUrl::external(std::move(*url));
  spec.center = true;
  spec.width = 1280;
  spec.height = 800;
  spec.minWidth = 900;
  spec.minHeight = 600;
  spec.title = "Morvelant";
  spec.titleBarStyle = TitleBarStyle::Overlay;
  return spec;
}

nlohmann::json pluginSettings() {
  return {
      {"deep-link", {{"desktop", {{"schemes", {"morvelant"}}}}}},
      {"updater",
       {{"endpoints", {originWithPath("/api/v1/desktop-update/{{target}}/{{current_version}}")}},
        {"pubkey", ""}}},
  };
}

}  // namespace

std::string_view platformOrigin() {
  auto origin = kOrigin;
  while (!origin.empty() && origin.back() == '/') origin.remove_suffix(1);
  return origin;
}

const nlohmann::json& ShellConfig::pluginSettings(std::string_view service) const {
  static const nlohmann::json kNull;
  auto it = plugins.find(service);
  // An absent service gets a reference to a function-local static null, so the returned reference
  // stays valid after the call for both outcomes.
  return it == plugins.end() ? kNull : *it;
}

Result<ShellConfig> buildShellConfig() {
  ShellConfig config;
  config.productName = "Morvelant";
  config.version = "0.1.0";
  config.identifier = "com.morvelant.desktop";
  auto window = mainWindow();
  // The only failure here is the main window's URL failing to parse; its message is passed on
  // unchanged.
  if (!window) return fail(std::move(window).error());
  config.windows.push_back(std::move(*window));
  config.frontendDist = FrontendFolder{"../src"};
  config.bundleIcons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                        "icons/icon.ico"};
  config.plugins = pluginSettings();
  return config;
}

Result<PackageInfo> buildPackageInfo() {
  auto version = SemVer::parse("0.1.0");
  if (!version) return fail("invalid package version: " + version.error());
  return PackageInfo{"Morvelant", std::move(*version), "Morvelant GmbH", "Morvelant Desktop App",
                     "morvelant-desktop"};
}

}  // namespace mv
