#pragma once
// The one place where the window event feed arrives (the bridge's event system takes it there).

#include <string>

#include "platform/window_event.h"

namespace mv {

class WindowEventObserver {
 public:
  virtual ~WindowEventObserver() = default;
  // Every event of every window, main thread, before the services see it. Includes WindowCreated,
  // WebViewCreated, WindowCloseRequested (after closeRequested below) and WindowDestroyed.
  virtual void onWindowEvent(const std::string& label, const platform::WindowEvent& event) = 0;
  // A user or command asked to close the window; true keeps it open.
  virtual bool vetoClose(const std::string& label) = 0;
};

}  // namespace mv
