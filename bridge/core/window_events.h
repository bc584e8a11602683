#pragma once
// The shell's own events, from the window event feed.

#include <string>

#include "base/result.h"
#include "bridge/core/events.h"
#include "platform/window_event.h"

namespace mv::bridge {

// Emits the event that a window happening stands for. Close requests are not emitted here: they go
// through closeRequested, which decides the veto first.
Status emitWindowEvent(EventBus& events, const std::string& windowLabel, const platform::WindowEvent& event);

// The close path's step (a): true (keep the window) when a page listens for close-requested on this
// window; the event is emitted either way.
bool closeRequested(EventBus& events, const std::string& windowLabel);

}  // namespace mv::bridge
