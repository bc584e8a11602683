#pragma once
// The configuration record compiled into the executable, built once at start-up and read-only after.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "base/semver.h"
#include "base/url.h"
#include "src/config/window_spec.h"

namespace mv {

struct AssetProtocolConfig {
  bool enabled = false;
  std::vector<std::string> scope;
};

struct SecurityConfig {
  std::optional<std::string> csp;
  std::optional<std::string> devCsp;
  bool freezePrototype = false;
  bool dangerousDisableAssetCspModification = false;
  AssetProtocolConfig assetProtocol;
  std::string pattern = "brownfield";
  std::vector<std::string> capabilities;  // empty: every compiled capability applies
  std::optional<nlohmann::json> headers;
};

// Where the front end comes from: a URL, a folder, or a list of files.
struct FrontendFolder {
  std::string path;
};
using FrontendDist = std::variant<Url, FrontendFolder, std::vector<std::string>>;

struct ShellConfig {
  std::optional<std::string> productName;
  std::optional<std::string> version;
  std::string identifier;
  std::optional<std::string> mainBinaryName;
  std::optional<std::string> schema;
  std::vector<WindowSpec> windows;
  SecurityConfig security;
  std::optional<nlohmann::json> trayIcon;
  bool macOSPrivateApi = false;
  bool withGlobalApi = false;
  bool enableGtkAppId = false;
  std::optional<FrontendDist> frontendDist;
  std::optional<Url> devUrl;
  std::vector<std::string> bundleIcons;
  // Service name to its settings; a service whose name is absent gets JSON null.
  nlohmann::json plugins = nlohmann::json::object();

  const nlohmann::json& pluginSettings(std::string_view service) const;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string packageName;
};

// The platform origin this build talks to (a build setting), without a trailing "/".
std::string_view platformOrigin();

// Builds the shipped record. Every parse inside it (window URL, version) can fail; none does with
// the shipped values.
Result<ShellConfig> buildShellConfig();
Result<PackageInfo> buildPackageInfo();

// The default window icon: 32 x 32 pixels, 8-bit RGBA, rows top to bottom.
inline constexpr std::size_t kDefaultIconSide = 32;
std::span<const std::uint8_t> defaultWindowIconRgba();

// Embedded documents served under the application's own scheme, decompressed on request.
std::optional<std::string> embeddedDocument(std::string_view path);
// The paths of all embedded documents (one: "/index.html").
std::vector<std::string_view> embeddedDocumentPaths();

}  // namespace mv
