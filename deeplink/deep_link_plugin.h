#pragma once
// The "deep-link" service as start-up knows it: reads its configuration block, keeps the latest batch
// of handed-over URLs, and lends the page commands get_current, register, unregister, is_registered.

#include <memory>
#include <string>

#include "deeplink/deep_link_service.h"
#include "src/service.h"

namespace mv::bridge {
class BridgeEnv;
}

namespace mv::deeplink {

inline constexpr const char* kUnsupportedPlatform = "unsupported platform";

class DeepLinkPlugin final : public Service {
 public:
  std::string name() const override { return "deep-link"; }
  // A block that breaks the schema fails start-up with the reason.
  Status initialize(App& app, const nlohmann::json& config) override;
  void onRunEvent(App& app, const RunEvent& event) override;
  void lendCommands(CommandRegistry& registry) override;

  // Null until initialised.
  DeepLinkService* state() { return state_.get(); }

 private:
  // Both set on the main thread during start-up, before the loop runs and any command can arrive.
  bridge::BridgeEnv* bridge_ = nullptr;  // where events go; the bridge outlives the services' run events
  std::unique_ptr<DeepLinkService> state_;
};

}  // namespace mv::deeplink
