#pragma once
// A native service: registered by name at start-up, initialised once with its configuration section,
// told of every run event, lending page commands to the bridge.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "src/run_event.h"

namespace mv {

class App;
// The bridge's registry of command groups; defined by the bridge.
class CommandRegistry;

class Service {
 public:
  virtual ~Service() = default;

  // The registered name, e.g. "updater"; also its key in the configuration's plugin settings.
  virtual std::string name() const = 0;

  // Once, on the main thread, before the loop runs. `config` is the service's section of the plugin
  // settings, or JSON null when there is none. A failure ends start-up with exit status 101.
  virtual Status initialize(App& app, const nlohmann::json& config) = 0;

  // Every run event, on the main thread, in registration order. Must not register services.
  virtual void onRunEvent(App& /*app*/, const RunEvent& /*event*/) {}

  // The page commands this service lends to the bridge, registered as the group named name().
  virtual void lendCommands(CommandRegistry& /*registry*/) {}

  // A script every web view receives at document start (its group page script).
  virtual std::optional<std::string> pageScript() const { return std::nullopt; }

  // Asked for every navigation; false refuses it.
  virtual bool allowNavigation(const std::string& /*url*/) { return true; }
};

// A service with a name and nothing else; the placeholder until a service's own code exists.
class EmptyService final : public Service {
 public:
  explicit EmptyService(std::string name) : name_(std::move(name)) {}
  std::string name() const override { return name_; }
  Status initialize(App&, const nlohmann::json&) override { return {}; }

 private:
  std::string name_;
};

}  // namespace mv
