#pragma once
// The window and web view tables, and building a web view window from its WindowSpec.
//
// Threads: windows and web views are created, used and destroyed on the main thread only. The table
// is guarded by one mutex, held only to look up or change it, never while calling into the platform,
// so other threads may read labels and origins.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "platform/application.h"
#include "src/config/window_spec.h"

namespace mv {

// What the window layer needs from the application object.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  virtual platform::Application& platform() = 0;
  virtual std::vector<platform::UserScript> injectionFor(const std::string& windowLabel,
                                                         const std::string& webViewLabel,
                                                         const std::vector<std::string>& webViewScripts,
                                                         bool zoomHotkeysEnabled) = 0;
  virtual std::vector<std::pair<std::string, platform::ScriptMessageHandler>> scriptMessageHandlers() = 0;
  // The services' navigation hooks.
  virtual bool allowNavigation(const std::string& url) = 0;
  // The window event feed and the close veto.
  virtual void windowEvent(const std::string& label, const platform::WindowEvent& event) = 0;
  virtual bool vetoClose(const std::string& label) = 0;
  virtual void lastWindowDestroyed() = 0;
  // Web view load progress, for hooks that wait for the page (tests, the screenshot aid).
  virtual void pageLoaded(const std::string& /*label*/, const std::string& /*url*/) {}
};

class WindowManager {
 public:
  explicit WindowManager(WindowHost& host);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Builds the window, its web view and injection list, registers both under the label, reports the two
  // creation events and loads the page. Main thread.
  Status createWebViewWindow(const WindowSpec& spec, const std::vector<std::string>& webViewScripts = {});
  // A window without a web view, built from the same record; reports its creation event. Main thread.
  Status createWindow(const WindowSpec& spec);

  // Main thread; null when no such window.
  platform::Window* window(const std::string& label);
  platform::WebView* webView(const std::string& label);

  std::vector<std::string> labels() const;
  std::size_t count() const;
  // The origin the asset scheme allows for the web view with this label ("null" when unknown).
  std::string originOf(const std::string& webViewLabel) const;

  // Destroys every window at once (no close request); used at exit.
  void destroyAll();

  // The URL a spec loads: external URLs unchanged, application paths joined to the asset root.
  static Result<std::string> resolveUrl(const WindowSpec& spec);
  static platform::WindowOptions windowOptions(const WindowSpec& spec, const std::optional<platform::Monitor>& monitor);

 private:
  struct Entry;
  void onDestroyed(const std::string& label);
  // Builds the window and registers it under the record's label (takenText when the label is taken).
  Result<Entry*> addWindow(const WindowSpec& spec, const std::string& url, const std::string& takenText);

  WindowHost& host_;
  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<Entry>> entries_;  // guarded by mutex_
};

}  // namespace mv
