#pragma once
// Puts the bridge into the running shell: the "ipc" scheme and script message handler, the page
// scripts of the injection list, the command groups in their order, the window event feed, the worker
// pool and the handle tables' exit.

#include <optional>
#include <vector>

#include "base/result.h"
#include "bridge/core/command.h"
#include "bridge/policy/access_policy.h"

namespace mv {
class App;
}

namespace mv::bridge {

struct BridgeOptions {
  // The compiled policy; the shipped one when absent.
  std::optional<AccessPolicy> policy;
  // Groups registered after the channel group (test configurations).
  std::vector<CommandGroup> extraGroups;
};

// Start-up steps 9 and 10 (StartupOptions::registerCommandGroups). The bridge's state belongs to the
// application object: the handlers registered with it hold the only references.
Status installBridge(App& app, BridgeOptions options = {});

}  // namespace mv::bridge
