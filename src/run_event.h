#pragma once
// What the run loop tells every service, in the order it happens.

#include <string>
#include <variant>
#include <vector>

#include "platform/window_event.h"

namespace mv {

// The loop has started and the configured windows exist.
struct RunReady {};
// The loop is ending; the process exits with status 0 after this.
struct RunExit {};
// URLs handed over by the operating system (deep links), in arrival order.
struct UrlsOpened {
  std::vector<std::string> urls;
};
// A native happening of a window (after the event system has seen it).
struct WindowRunEvent {
  std::string label;
  platform::WindowEvent event;
};
// A menu item that is not a standard item was chosen.
struct MenuRunEvent {
  std::string id;
};

using RunEvent = std::variant<RunReady, RunExit, UrlsOpened, WindowRunEvent, MenuRunEvent>;

}  // namespace mv
