#pragma once
// A native top-level window. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/geometry.h"
#include "platform/web_view.h"
#include "platform/window_event.h"

namespace mv::platform {

struct WindowOptions {
  std::string title;
  LogicalSize innerSize{800, 600};
  std::optional<LogicalSize> minInnerSize;
  std::optional<LogicalSize> maxInnerSize;
  // Top-left corner in physical pixels; absent lets the window manager place it.
  std::optional<PhysicalPosition> position;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool fullscreen = false;
  bool maximized = false;
  bool alwaysOnTop = false;
  bool alwaysOnBottom = false;
  bool skipTaskbar = false;
  std::optional<Theme> theme;
  std::optional<Rgba> backgroundColor;
};

// On/off properties without members of their own. Where the desktop has no such thing the window
// keeps the value, so that it reads back as set.
enum class WindowSwitch {
  Maximizable,
  Minimizable,
  Closable,
  AlwaysOnBottom,
  VisibleOnAllWorkspaces,
  ContentProtected,
  SkipTaskbar,
  Focusable,
  Enabled,
  Shadow,
  IgnoreCursorEvents,
  CursorGrab,
  CursorVisible,
};

enum class ResizeEdge { East, North, NorthEast, NorthWest, South, SouthEast, SouthWest, West };

enum class Attention { Informational, Critical };

struct FileChooserOptions {
  bool multiple = false;
  bool directories = false;
};

class Window {
 public:
  virtual ~Window() = default;

  // Creates the window's web view as its whole content; the window owns it. Once per window.
  virtual Result<WebView*> createWebView(const WebViewOptions& options, WebViewDelegate* delegate) = 0;
  virtual WebView* webView() = 0;

  virtual bool alive() const = 0;  // false once destroyed
  virtual std::string title() const = 0;
  virtual void setTitle(const std::string& title) = 0;
  virtual double scaleFactor() const = 0;
  virtual PhysicalPosition innerPosition() const = 0;
  virtual PhysicalPosition outerPosition() const = 0;
  virtual PhysicalSize innerSize() const = 0;
  virtual PhysicalSize outerSize() const = 0;
  virtual void setInnerSize(LogicalSize size) = 0;
  virtual void setMinInnerSize(std::optional<LogicalSize> size) = 0;
  virtual void setMaxInnerSize(std::optional<LogicalSize> size) = 0;
  virtual void setOuterPosition(PhysicalPosition position) = 0;
  virtual std::optional<Monitor> currentMonitor() const = 0;

  virtual bool isVisible() const = 0;
  virtual bool isFocused() const = 0;
  virtual bool isMaximized() const = 0;
  virtual bool isMinimized() const = 0;
  virtual bool isFullscreen() const = 0;
  virtual bool isResizable() const = 0;
  virtual bool isDecorated() const = 0;
  virtual bool isAlwaysOnTop() const = 0;
  virtual Theme theme() const = 0;

  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void focus() = 0;
  virtual void maximize() = 0;
  virtual void unmaximize() = 0;
  virtual void minimize() = 0;
  virtual void unminimize() = 0;
  virtual void setFullscreen(bool fullscreen) = 0;
  virtual void setResizable(bool resizable) = 0;
  virtual void setDecorations(bool decorations) = 0;
  virtual void setAlwaysOnTop(bool onTop) = 0;
  virtual void startDragging() = 0;
  virtual void startResizeDragging(ResizeEdge edge) = 0;

  virtual void setSwitch(WindowSwitch which, bool on) = 0;
  virtual bool switchState(WindowSwitch which) const = 0;
  // Nothing cancels a request.
  virtual void requestUserAttention(std::optional<Attention> attention) = 0;
  // A CSS cursor name ("default", "pointer", "text", ...).
  virtual void setCursorIcon(const std::string& name) = 0;
  virtual void setCursorPosition(PhysicalPosition position) = 0;
  // 4 bytes a pixel, width × height pixels.
  virtual void setIcon(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height) = 0;
  // Writes what the window shows (decorations excluded) as a PNG file.
  virtual Status saveScreenshot(const std::string& path) = 0;

  // The close path: asks the observer (which may veto), then destroys the window.
  virtual void requestClose() = 0;
  // Destroys at once, without asking.
  virtual void destroy() = 0;
};

}  // namespace mv::platform
