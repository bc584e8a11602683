/*
 * Builds the updater's shared runtime at construction, fills its configuration and context in
 * initialize, and hands the same runtime to the command set. Test options override parts of the
 * settings section before it is read.
 */
#include "updater/updater_service.h"

#include "src/app.h"
#include "updater/install_location.h"

namespace mv::updater {

UpdaterService::UpdaterService(UpdaterServiceOptions options)
    : options_(std::move(options)),
      runtime_(std::make_shared<UpdaterRuntime>(UpdaterRuntime{
          {},
          // The executable's path is captured once, as the process starts.
          {*SemVer::parse("0.0.0"), currentExecutablePath(), {}, nullptr, buildPlatform(), options_.installLocation},
          std::make_unique<HttpEngine>(HttpEngineOptions{options_.caFile}),
          std::make_unique<PkexecElevation>()})) {
  // The context holds a raw pointer to the engine owned by the same runtime, so it stays valid as
  // long as the runtime does.
  runtime_->context.http = runtime_->http.get();
}

nlohmann::json UpdaterService::effectiveSection(const nlohmann::json& section) const {
  nlohmann::json out = section;
  // A non-object section is passed on unchanged, so the loader reports the type mismatch.
  if (!out.is_object()) return out;
  if (!options_.endpoints.empty()) out["endpoints"] = options_.endpoints;
  if (options_.pubkey) out["pubkey"] = *options_.pubkey;
  if (options_.insecureTransport) out["dangerousInsecureTransportProtocol"] = true;
  return out;
}

Status UpdaterService::initialize(App& app, const nlohmann::json& config) {
  auto loaded = loadUpdateServiceConfig(effectiveSection(config));
  if (!loaded) return fail(std::move(loaded).error());
  runtime_->config = std::move(*loaded);
  runtime_->context.currentVersion = app.package().version;
  // The lambda captures app by reference and always returns true, so app must outlive any command
  // that posts to it.
  runtime_->context.mainThread = [&app](std::function<void()> task) {
    app.postToMainThread(std::move(task));
    return true;
  };
  return {};
}

void UpdaterService::lendCommands(CommandRegistry& registry) { registry.add(updaterCommands(runtime_)); }

}  // namespace mv::updater
