#pragma once
// The update check: one GET per configured endpoint until one answers with a usable manifest (or 204),
// then the decision whether it is an update and for which platform entry.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/semver.h"
#include "base/url.h"
#include "updater/http_client.h"
#include "updater/manifest.h"
#include "updater/platform_constants.h"
#include "updater/service_config.h"
#include "updater/update_error.h"
#include "updater/update_handle.h"

namespace mv::updater {

// Answers whether the manifest is an update for the running version.
using VersionComparator = std::function<bool(const SemVer& current, const UpdateManifest& manifest)>;

// The page's "allowDowngrades": any version that differs, older ones included.
VersionComparator allowDowngradesComparator();
// The default: the manifest's version ranks strictly above the current one.
bool isNewer(const SemVer& current, const UpdateManifest& manifest);

struct UpdateCheckOptions {
  HeaderList headers;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<Url> proxy;
  std::optional<std::string> target;
  VersionComparator comparator;  // empty: isNewer
};

// What the running application lends every check.
struct UpdaterContext {
  SemVer currentVersion;
  Result<std::filesystem::path> executablePath;  // captured at process start
  MainThreadPoster mainThread;
  HttpEngine* http = nullptr;
  PlatformConstants platform = buildPlatform();
  // Test seam: replaces the location derived from the executable.
  std::optional<std::filesystem::path> installLocationOverride;
};

// "1.0.0+build.5" → "1.0.0%2Bbuild.5": controls, DEL, bytes above 0x7F and "+" are percent-encoded.
std::string encodeVersionForUrl(std::string_view version);
// Replaces both placeholder forms ("%7B%7Bx%7D%7D" and "{{x}}") of the four template names.
std::string fillEndpointTemplate(std::string_view endpoint, std::string_view version, std::string_view target,
                                 std::string_view arch, std::string_view packageKind);
// "linux-x86_64", preceded by "<os>-<arch>-<kind>" unless the kind is "unknown".
std::vector<std::string> candidatePlatformKeys(const PlatformConstants& platform);

class UpdateChecker {
 public:
  using Done = std::function<void(UpdateResult<std::optional<UpdateHandle>>)>;

  // Asynchronous: `done` is called exactly once, on the HTTP thread or, for an early failure, before
  // check() returns.
  void check(Done done) const;

  std::vector<Url> endpoints;
  SemVer currentVersion;
  UpdateCheckOptions options;
  PlatformConstants platform;
  UpdateServiceConfig config;
  std::filesystem::path installLocation;
  MainThreadPoster mainThread;
  HttpEngine* http = nullptr;
};

UpdateResult<UpdateChecker> build_checker(const UpdateServiceConfig& config, UpdateCheckOptions options,
                                          const UpdaterContext& context);

// Steps after the endpoint loop, for a manifest in hand: the decision, the platform entry, the handle.
UpdateResult<std::optional<UpdateHandle>> decideUpdate(const UpdateChecker& checker, const UpdateManifest& manifest,
                                                       OrderedJson rawJson);

}  // namespace mv::updater
