#pragma once
// The runner's test configuration: the shipped record with the window pointed at the page under test.
// Later test needs (command groups granted to test pages, updater endpoint and key, URLs handed over at
// start) extend RunnerConfig and testShellConfig here.

#include <optional>
#include <string>

#include "base/result.h"
#include "src/config/shell_config.h"

namespace mv::e2e {

struct RunnerConfig {
  std::string pageUrl;  // what the window "main" loads
};

Result<ShellConfig> testShellConfig(const RunnerConfig& runner);

}  // namespace mv::e2e
