#pragma once
// Builds the configuration record on its own thread with an 8 MiB stack and hands it back.

#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "src/config/shell_config.h"

namespace mv {

inline constexpr std::size_t kConfigThreadStack = 8388608;
// Linux keeps 15 bytes of a thread name; the failure report uses the full one.
inline constexpr const char* kConfigThreadName = "morvelant context creation";

struct BuiltConfig {
  std::shared_ptr<const ShellConfig> config;
  std::shared_ptr<const PackageInfo> package;
};

struct ConfigThreadError {
  // False: the thread could not start ("unable to create thread with 8MiB stack: ..."). True: the build
  // failed on the thread, which has reported its own failure already.
  bool started = false;
  std::string message;
};

Result<BuiltConfig, ConfigThreadError> buildConfigOnThread(const std::function<Result<ShellConfig>()>& build);

}  // namespace mv
