#pragma once
// Happenings of one native window, as the platform reports them (main thread).

#include <string>
#include <variant>
#include <vector>

#include "platform/geometry.h"

namespace mv::platform {

struct WindowCreated {};
// The window's web view has been attached (reported by the shell, not the toolkit).
struct WebViewCreated {};
struct WindowResized {
  PhysicalSize size;  // inner size
};
struct WindowMoved {
  PhysicalPosition position;  // outer position
};
struct WindowFocused {};
struct WindowBlurred {};
struct WindowScaleChanged {
  double scaleFactor = 1.0;
  PhysicalSize size;  // new inner size
};
struct WindowThemeChanged {
  Theme theme = Theme::Light;
};
// Drag positions are relative to the web view's top-left corner, logical pixels, y downwards.
struct FileDragEnter {
  std::vector<std::string> paths;
  LogicalPosition position;
};
struct FileDragOver {
  LogicalPosition position;
};
struct FileDragDrop {
  std::vector<std::string> paths;
  LogicalPosition position;
};
struct FileDragLeave {};
// The user (or a command) asked to close; see WindowObserver::closeRequested for the veto.
struct WindowCloseRequested {};
struct WindowDestroyed {};

using WindowEvent = std::variant<WindowCreated, WebViewCreated, WindowResized, WindowMoved, WindowFocused, WindowBlurred,
                                 WindowScaleChanged, WindowThemeChanged, FileDragEnter, FileDragOver, FileDragDrop,
                                 FileDragLeave, WindowCloseRequested, WindowDestroyed>;

// Receives the events of one window on the main thread.
class WindowObserver {
 public:
  virtual ~WindowObserver() = default;
  virtual void onWindowEvent(const WindowEvent& event) = 0;
  // Asked before a user-initiated close; returning true keeps the window open.
  virtual bool closeRequested() = 0;
};

}  // namespace mv::platform
