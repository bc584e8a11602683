#pragma once
// A web view: the whole content of one window.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/geometry.h"

namespace mv::platform {

struct UserScript {
  std::string source;
  bool mainFrameOnly = true;  // injected at document start
};

// A string posted by the page to a named script message handler (window.webkit.messageHandlers.NAME).
struct ScriptMessage {
  std::string webViewLabel;
  std::optional<std::string> body;  // empty when the page posted something other than a string
  // Script message handlers report no sender frame: this is the web view's main-frame URL.
  std::string frameUrl;
};

using ScriptMessageHandler = std::function<void(const ScriptMessage& message)>;

// Decisions and happenings of one web view, asked on the main thread.
class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  // Every navigation of the main frame or a sub-frame; false cancels it.
  virtual bool allowNavigation(const std::string& url) = 0;
  // window.open and links with a new-window target; false opens nothing.
  virtual bool allowNewWindow(const std::string& url) = 0;
  // A navigation or response that would become a download; false cancels it.
  virtual bool allowDownload(const std::string& url) = 0;
  // The main frame finished loading (also after a failed load, whose error page follows).
  virtual void onLoadFinished(const std::string& /*url*/) {}
};

struct WebViewOptions {
  std::string label;
  std::string url;  // empty or "about:blank": load nothing
  std::vector<UserScript> scripts;
  std::vector<std::pair<std::string, ScriptMessageHandler>> messageHandlers;
  std::optional<std::string> userAgent;
  bool incognito = false;
  bool javascriptDisabled = false;
  // The shell reports file drags itself instead of handing them to the page.
  bool dragDropEnabled = true;
  std::optional<Rgba> backgroundColor;
};

// Main thread only.
class WebView {
 public:
  virtual ~WebView() = default;
  virtual const std::string& label() const = 0;
  virtual void loadUrl(const std::string& url) = 0;
  virtual std::string url() const = 0;  // the main frame's current URL
  // Runs script in the main frame; fire and forget.
  virtual void evaluateScript(const std::string& script) = 0;
  // The web view's own editing commands ("Copy", "Cut", "Paste", "SelectAll", "Undo", "Redo").
  virtual void executeEditingCommand(const std::string& command) = 0;
  virtual void setZoom(double factor) = 0;
  virtual double zoom() const = 0;
  virtual void print() = 0;
  virtual void reload() = 0;
  virtual void goBack() = 0;
  virtual void goForward() = 0;
  virtual void focus() = 0;
  virtual void setVisible(bool visible) = 0;
  virtual void setBackgroundColor(std::optional<Rgba> colour) = 0;
  virtual void clearBrowsingData() = 0;
  // Inner size and position within the window, physical pixels.
  virtual PhysicalSize size() const = 0;
  virtual PhysicalPosition position() const = 0;
};

}  // namespace mv::platform
