#pragma once
// The test-only command group "e2e" and the policy that grants it to local pages of "main". Linked
// only into test configurations (page-runner), never into the shipped shell.

#include <functional>
#include <string>

#include "base/result.h"
#include "platform/window.h"
#include "bridge/core/command.h"
#include "bridge/policy/access_policy.h"

namespace mv::bridge {

// The calling window, for the commands that drive it (main thread).
using WindowFinder = std::function<platform::Window*(const std::string& label)>;

// echo (`value`), bytes (`length`), json_of_size (`size`), stream (`onEvent`, `count`, `size`, `binary`),
// header (`name`: the request header's value or null), and window_action (`action`: "resize" with
// `width`/`height`, "close", "destroy") to drive the window.
CommandGroup e2eCommandGroup(WindowFinder windows = {});
// The shipped policy plus "e2e:default" and a few acting commands for local pages of the window "main".
Result<AccessPolicy> e2eAccessPolicy();

}  // namespace mv::bridge
