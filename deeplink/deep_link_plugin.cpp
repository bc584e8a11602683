#include "deeplink/deep_link_plugin.h"

#include "bridge/core/args.h"
#include "bridge/core/bridge_env.h"
#include "bridge/core/command.h"

namespace mv::deeplink {

namespace {

// The registration commands read "protocol" first, so a missing one is an argument error; the desktop
// association is written when the app is installed, never by the running shell.
Result<bridge::Json> unsupportedRegistration(const bridge::CommandCall& call) {
  auto protocol = bridge::Args(call).get<std::string>("protocol");
  if (!protocol) return fail(std::move(protocol).error());
  return fail(kUnsupportedPlatform);
}

}  // namespace

Status DeepLinkPlugin::initialize(App&, const nlohmann::json& config) {
  auto settings = parseLinkSettings(nlohmann::ordered_json(config));
  if (!settings) return fail(std::move(settings).error());
  state_ = std::make_unique<DeepLinkService>(std::move(*settings), [this](const char* event, const nlohmann::ordered_json& payload) {
    // A failed emission reaches nobody; the batch is stored all the same.
    if (bridge_ != nullptr) (void)bridge_->events().emit(event, payload);
  });
  return {};
}

void DeepLinkPlugin::onRunEvent(App&, const RunEvent& event) {
  const auto* opened = std::get_if<UrlsOpened>(&event);
  if (opened == nullptr || !state_) return;
  state_->onUrlsOpened(parseHandedOverUrls(opened->urls));
}

void DeepLinkPlugin::lendCommands(CommandRegistry& registry) {
  bridge_ = registry.bridge();
  bridge::CommandGroup group(name());
  group.async("get_current", [this](const bridge::CommandCall&) -> Result<bridge::Json> {
    if (!state_) return bridge::Json(nullptr);
    return state_->current();
  });
  group.async("register", bridge::ValueHandler(unsupportedRegistration));
  group.async("unregister", bridge::ValueHandler(unsupportedRegistration));
  group.async("is_registered", bridge::ValueHandler(unsupportedRegistration));
  registry.add(std::move(group));
}

}  // namespace mv::deeplink
