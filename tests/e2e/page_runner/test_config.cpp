/*
 * Takes the shipped shell configuration and points every window labelled "main" at the runner's
 * page. A failed build passes through unchanged.
 */
#include "tests/e2e/page_runner/test_config.h"

namespace mv::e2e {

Result<ShellConfig> testShellConfig(const RunnerConfig& runner) {
  auto config = buildShellConfig();
  if (!config) return config;
  for (auto& window : config->windows) {
    if (window.label == "main") window.url = WindowUrl::fromString(runner.pageUrl);
  }
  return config;
}

}  // namespace mv::e2e
