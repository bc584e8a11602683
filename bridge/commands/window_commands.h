#pragma once
// "window": the page queries and drives its window (or another by label), with the drag-region page script.

#include <functional>
#include <string>
#include <vector>

#include "bridge/commands/main_thread_line.h"
#include "bridge/core/command.h"
#include "platform/application.h"
#include "src/config/window_spec.h"

namespace mv::bridge {

// Main thread: the commands run there, where the native windows live.
struct WindowAccess {
  std::function<platform::Window*(const std::string& label)> find;
  std::function<std::vector<std::string>()> labels;
  std::function<platform::Application&()> platform;
  // A window without a web view; fails for a taken label.
  std::function<Status(const WindowSpec& spec)> create;
};

// The commands run on the worker pool and do their work on the main thread through `line`.
CommandGroup windowCommandGroup(WindowAccess access, MainThreadLine line);

}  // namespace mv::bridge
