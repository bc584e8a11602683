#pragma once
// The start-up sequence and run loop of the shell; the product and the test runner share it.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "base/result.h"
#include "src/config/shell_config.h"
#include "src/service.h"
#include "src/service_registry.h"

namespace mv {

class App;

struct StartupOptions {
  std::vector<std::string> arguments;
  // Builds the configuration record on the configuration thread.
  std::function<Result<ShellConfig>()> buildConfig = buildShellConfig;
  // Registers the native services, in order (the shipped three by default).
  std::function<void(ServiceRegistry&)> registerServices;
  // Registers the core command groups and the channel group, and fills the bridge's injection slots.
  // Empty until the bridge provides it.
  std::function<Status(App&)> registerCommandGroups;
  // Test configurations: runs after the services were initialised, before the loop.
  std::function<Status(App&)> beforeRun;
  // Runs in the Ready step after the configured windows were created (the setup hook).
  std::function<void(App&)> setup;
  // The documents the local asset scheme serves (the embedded ones by default).
  std::function<std::optional<std::string>(std::string_view path)> documents = embeddedDocument;
  // Off for test runs that start many shells at once.
  bool uniqueApplication = true;
};

// The shipped services in their order: "deep-link", "notification", "updater".
void registerShippedServices(ServiceRegistry& registry);

// Runs the whole life of the shell and returns the exit status: 0, or 101 on a start-up failure (with
// the message on standard error).
int runShell(StartupOptions options);

// The exit status of every start-up failure.
inline constexpr int kStartupFailureStatus = 101;

}  // namespace mv
