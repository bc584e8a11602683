/*
 * Keeps a table from label to entry, where each entry owns a platform window, points to its web
 * view, and acts as that window's observer and delegate, passing platform callbacks to the
 * WindowHost with the label added. createWebViewWindow resolves the URL, then addWindow checks the
 * label, picks a monitor, builds the options and window, registers the entry and reports
 * WindowCreated. After that the web view is created with the host's scripts and handlers, and
 * WebViewCreated is reported. A WindowDestroyed event removes the entry and defers its deletion to
 * a later main-loop turn; the mutex covers only table access.
 */
#include "window/window_manager.h"

#include <utility>

#include "window/asset_scheme.h"
#include "window/placement.h"

namespace mv {

// One window with its web view; adapts the platform's callbacks to the host with the label attached.
struct WindowManager::Entry final : platform::WindowObserver, platform::WebViewDelegate {
  // The origin is computed once from the URL; plain windows from createWindow pass an empty URL.
  Entry(WindowManager& owner, std::string windowLabel, std::string pageUrl)
      : manager(owner), label(std::move(windowLabel)), url(std::move(pageUrl)), origin(windowOrigin(url)) {}

  // The host sees WindowDestroyed while the entry is still in the table; the entry is removed only
  // afterwards.
  void onWindowEvent(const platform::WindowEvent& event) override {
    manager.host_.windowEvent(label, event);
    if (std::holds_alternative<platform::WindowDestroyed>(event)) manager.onDestroyed(label);
  }
  // The veto is taken before WindowCloseRequested is reported, and the event is reported even when
  // the close is vetoed.
  bool closeRequested() override {
    const bool veto = manager.host_.vetoClose(label);
    manager.host_.windowEvent(label, platform::WindowCloseRequested{});
    return veto;
  }

  bool allowNavigation(const std::string& target) override { return manager.host_.allowNavigation(target); }
  // No new-window handler and no download handler exist for these windows.
  bool allowNewWindow(const std::string&) override { return false; }
  bool allowDownload(const std::string&) override { return false; }
  void onLoadFinished(const std::string& loaded) override { manager.host_.pageLoaded(label, loaded); }

  WindowManager& manager;
  const std::string label;
  const std::string url;
  const std::string origin;
  // Owned by the entry, and destroyed when the entry is deleted or reset in destroyAll.
  std::unique_ptr<platform::Window> window;
  // Not owned. It stays null for windows from createWindow and until createWebView succeeds.
  platform::WebView* webView = nullptr;
};

WindowManager::WindowManager(WindowHost& host) : host_(host) {}

WindowManager::~WindowManager() { destroyAll(); }

// An App path loses one leading "/" and is appended to the asset root, while "index.html",
// "/index.html" and an empty path give the root itself. For example, "/a/b.html" gives kAssetRoot
// + "a/b.html". The "data:" prefix is checked on the final URL, so it applies to every kind.
Result<std::string> WindowManager::resolveUrl(const WindowSpec& spec) {
  std::string url;
  if (spec.url.kind == WindowUrl::Kind::App) {
    const std::string& path = spec.url.path;
    url = std::string(kAssetRoot);
    if (path != "index.html" && path != "/index.html" && !path.empty()) {
      url += path.front() == '/' ? path.substr(1) : path;
    }
  } else if (spec.url.url) {
    url = std::string(spec.url.url->href());
  } else {
    url = spec.url.toString();
  }
  if (url.rfind("data:", 0) == 0) return fail("data URLs are not supported without the `webview-data-url` feature.");
  return url;
}

platform::WindowOptions WindowManager::windowOptions(const WindowSpec& spec,
                                                      const std::optional<platform::Monitor>& monitor) {
  platform::WindowOptions options;
  options.title = spec.title;
  options.innerSize = {spec.width, spec.height};
  // A missing minimum dimension becomes 0 and a missing maximum becomes 1e9, so one bound can be
  // set without limiting the other.
  if (spec.minWidth || spec.minHeight) options.minInnerSize = platform::LogicalSize{spec.minWidth.value_or(0), spec.minHeight.value_or(0)};
  if (spec.maxWidth || spec.maxHeight) {
    options.maxInnerSize = platform::LogicalSize{spec.maxWidth.value_or(1e9), spec.maxHeight.value_or(1e9)};
  }
  const SizeConstraints constraints{options.minInnerSize, options.maxInnerSize};
  options.innerSize = clampSize(options.innerSize, constraints);
  if (spec.center && monitor) {
    // Passes the unclamped spec size, since centredPosition clamps it with the same constraints.
    // Centring without a monitor falls through to an explicit position when one is given.
    options.position = centredPosition(*monitor, {spec.width, spec.height}, constraints);
  } else if (spec.x && spec.y) {
    const double scale = monitor ? monitor->scaleFactor : 1.0;
    // The cast truncates toward zero: x = 100.7 at scale 1.5 gives 151.05, which becomes 151.
    options.position = platform::PhysicalPosition{static_cast<std::int32_t>(*spec.x * scale),
                                                  static_cast<std::int32_t>(*spec.y * scale)};
  }
  options.resizable = spec.resizable;
  options.maximizable = spec.maximizable;
  options.minimizable = spec.minimizable;
  options.closable = spec.closable;
  options.decorations = spec.decorations;
  options.visible = spec.visible;
  // A window that is not focusable never takes focus at creation.
  options.focus = spec.focus && spec.focusable;
  options.fullscreen = spec.fullscreen;
  options.maximized = spec.maximized;
  options.alwaysOnTop = spec.alwaysOnTop;
  options.alwaysOnBottom = spec.alwaysOnBottom;
  options.skipTaskbar = spec.skipTaskbar;
  options.theme = spec.theme;
  options.backgroundColor = spec.backgroundColor;
  // titleBarStyle: GTK has no transparent title bar laid over the content, so "overlay" (and
  // "transparent") keep the normal title bar; the title stays visible as with hiddenTitle off.
  return options;
}

Status WindowManager::createWebViewWindow(const WindowSpec& spec, const std::vector<std::string>& webViewScripts) {
  auto url = resolveUrl(spec);
  if (!url) return fail(url.error());
  auto added = addWindow(spec, *url, "a webview with label `" + spec.label + "` already exists");
  if (!added) return fail(added.error());
  // From here the window is registered and WindowCreated has been reported. A failing web view
  // calls destroy on the window and returns the error.
  Entry* raw = *added;

  platform::WebViewOptions options;
  options.label = spec.label;
  options.url = *url;
  // The spec's label serves as both the window label and the web view label.
  options.scripts = host_.injectionFor(spec.label, spec.label, webViewScripts, spec.zoomHotkeysEnabled);
  options.messageHandlers = host_.scriptMessageHandlers();
  options.userAgent = spec.userAgent;
  options.incognito = spec.incognito;
  options.javascriptDisabled = spec.javascriptDisabled;
  options.dragDropEnabled = spec.dragDropEnabled;
  options.backgroundColor = spec.backgroundColor;
  auto webView = raw->window->createWebView(options, raw);
  if (!webView) {
    raw->window->destroy();
    return fail(webView.error());
  }
  raw->webView = *webView;
  host_.windowEvent(spec.label, platform::WebViewCreated{});
  if (spec.visible) raw->window->show();
  if (spec.focus) raw->window->focus();
  // The web view takes focus even when spec.focus is off.
  raw->webView->focus();
  return {};
}

Status WindowManager::createWindow(const WindowSpec& spec) {
  auto added = addWindow(spec, {}, "a window with label `" + spec.label + "` already exists");
  if (!added) return fail(added.error());
  if (spec.visible) (*added)->window->show();
  if (spec.focus) (*added)->window->focus();
  return {};
}

Result<WindowManager::Entry*> WindowManager::addWindow(const WindowSpec& spec, const std::string& url,
                                                        const std::string& takenText) {
  {
    std::lock_guard lock(mutex_);
    // The label check and the later insert are separate locked sections; the window is built
    // between them without the lock.
    if (entries_.count(spec.label)) return fail(takenText);
  }

  // The monitor that contains the configured position, or the primary one.
  std::optional<platform::Monitor> monitor = host_.platform().primaryMonitor();
  // Each monitor is tested by scaling the logical x and y by that monitor's scale factor and
  // checking the half-open rectangle from its position to position plus size. For example, (2000,
  // 100) at scale 1 falls in a 1920×1080 monitor at (1920, 0). If none matches, the primary
  // monitor is kept, which may be empty.
  if (spec.x && spec.y && !spec.center) {
    for (const auto& candidate : host_.platform().monitors()) {
      const auto& area = candidate;
      const double x = *spec.x * candidate.scaleFactor;
      const double y = *spec.y * candidate.scaleFactor;
      if (x >= area.position.x && y >= area.position.y && x < area.position.x + static_cast<double>(area.size.width) &&
          y < area.position.y + static_cast<double>(area.size.height)) {
        monitor = candidate;
        break;
      }
    }
  }

  auto entry = std::make_unique<Entry>(*this, spec.label, url);
  // The entry is given to the platform as observer before it owns the window; the window is stored
  // in the entry only after creation succeeds.
  auto window = host_.platform().createWindow(windowOptions(spec, monitor), entry.get());
  if (!window) return fail(window.error());
  entry->window = std::move(*window);
  Entry* raw = entry.get();
  {
    std::lock_guard lock(mutex_);
    entries_.emplace(spec.label, std::move(entry));
  }
  // Reported after the insert, so the host can already look the window up by label.
  host_.windowEvent(spec.label, platform::WindowCreated{});
  return raw;
}

platform::Window* WindowManager::window(const std::string& label) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(label);
  // The pointer is used after the lock is released; the main thread is the only place windows are
  // destroyed.
  return found == entries_.end() ? nullptr : found->second->window.get();
}

platform::WebView* WindowManager::webView(const std::string& label) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(label);
  return found == entries_.end() ? nullptr : found->second->webView;
}

std::vector<std::string> WindowManager::labels() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> result;
  for (const auto& [label, entry] : entries_) result.push_back(label);
  return result;
}

std::size_t WindowManager::count() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::string WindowManager::originOf(const std::string& webViewLabel) const {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(webViewLabel);
  return found == entries_.end() ? "null" : found->second->origin;
}

void WindowManager::onDestroyed(const std::string& label) {
  // Released on the next loop turn: the platform window is still inside its own destroy callback.
  std::unique_ptr<Entry> entry;
  // Computed under the lock so that only the removal that empties the table reports it.
  bool last = false;
  {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(label);
    if (found == entries_.end()) return;
    entry = std::move(found->second);
    entries_.erase(found);
    last = entries_.empty();
  }
  auto* released = entry.release();
  host_.platform().postToMainThread([released] { delete released; });
  // Called after the lock is released, so the host may call back into the table.
  if (last) host_.lastWindowDestroyed();
}

void WindowManager::destroyAll() {
  std::map<std::string, std::unique_ptr<Entry>> entries;
  {
    std::lock_guard lock(mutex_);
    entries.swap(entries_);
  }
  // Destroying here must not report back into a table that is going away.
  for (auto& [label, entry] : entries) entry->window.reset();
}

}  // namespace mv
