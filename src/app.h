#pragma once
// The application object: owns everything for the life of the process.
//
// Threads: created and used on the main thread. Thread-safe members say so: postToMainThread,
// evaluateScript, config(), invokeKey(), isMainThread(). The service registry and the window table
// carry their own locks.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/result.h"
#include "platform/application.h"
#include "src/config/shell_config.h"
#include "src/process_environment.h"
#include "src/service_registry.h"
#include "window/injection.h"
#include "window/menu_model.h"
#include "window/window_event_observer.h"
#include "window/window_manager.h"

namespace mv {

class App final : private WindowHost, private platform::ApplicationObserver {
 public:
  App(std::unique_ptr<platform::Application> platform, std::string invokeKey, ProcessEnvironment environment);
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // --- Shared, read-only after start-up (any thread) ---
  const ShellConfig& config() const { return *config_; }
  const PackageInfo& package() const { return *package_; }
  const std::string& invokeKey() const { return invokeKey_; }
  const ProcessEnvironment& environment() const { return environment_; }
  bool isMainThread() const { return std::this_thread::get_id() == mainThread_; }

  // --- Any thread ---
  void postToMainThread(std::function<void()> task);
  // Runs script in the main frame of the web view with that label; fire and forget.
  void evaluateScript(const std::string& webViewLabel, std::string script);

  // --- Main thread ---
  platform::Application& platform() override { return *platform_; }
  ServiceRegistry& services() { return services_; }
  WindowManager& windows() { return windows_; }
  MenuIdSource& menuIds() { return menuIds_; }

  // The injection slots the bridge fills (transport, core, core group page scripts) before windows exist.
  InjectionSources& injection() { return injection_; }
  // Script message handlers every web view gets (the bridge's "ipc", the test runner's own).
  void addScriptMessageHandler(std::string name, platform::ScriptMessageHandler handler);
  // Custom schemes; services' schemes first, then the asset scheme, then "ipc" (first name wins).
  Status registerScheme(platform::SchemeRegistration registration);
  // The event system: the single receiver of the window event feed. Not owned.
  void setWindowEventObserver(WindowEventObserver* observer) { windowEventObserver_ = observer; }
  // Run at exit after the services were told, in registration order (handle tables are emptied here).
  void addExitHook(std::function<void()> hook) { exitHooks_.push_back(std::move(hook)); }
  // Per-web-view scripts of the main window (injection entry 6); test configurations use it.
  void addWebViewScript(std::string webViewLabel, std::string script);
  // Told when a web view finished loading a page (after DOMContentLoaded and load); for test hooks.
  void onPageLoaded(std::function<void(const std::string& label, const std::string& url)> hook) {
    pageLoadedHooks_.push_back(std::move(hook));
  }

  // Told of every chosen menu item that is not a standard item (the menu commands' events).
  void onMenuEvent(std::function<void(const std::string& id)> hook) { menuHooks_.push_back(std::move(hook)); }

  // The menu registry: the current application menu.
  const std::optional<platform::MenuBar>& applicationMenu() const { return applicationMenu_; }
  Status installApplicationMenu(platform::MenuBar menu);

  bool setupRan() const { return setupRan_; }

  // Start-up internals.
  void setConfig(std::shared_ptr<const ShellConfig> config, std::shared_ptr<const PackageInfo> package);
  void recordMainThread() { mainThread_ = std::this_thread::get_id(); }
  Status initializePlatform();
  void setReadyHook(std::function<void(App&)> hook) { readyHook_ = std::move(hook); }
  int run();
  // Quits the loop; Exit handling follows, then the status is returned from run().
  void quit(int status = 0);

 private:
  // WindowHost
  std::vector<platform::UserScript> injectionFor(const std::string& windowLabel, const std::string& webViewLabel,
                                                 const std::vector<std::string>& webViewScripts,
                                                 bool zoomHotkeysEnabled) override;
  std::vector<std::pair<std::string, platform::ScriptMessageHandler>> scriptMessageHandlers() override;
  bool allowNavigation(const std::string& url) override;
  void windowEvent(const std::string& label, const platform::WindowEvent& event) override;
  bool vetoClose(const std::string& label) override;
  void lastWindowDestroyed() override;
  void pageLoaded(const std::string& label, const std::string& url) override;

  // ApplicationObserver
  void onLaunched() override;
  void onUrlsOpened(const std::vector<std::string>& urls) override;
  void onMenuItemActivated(const std::string& id) override;

  void runExit();

  std::unique_ptr<platform::Application> platform_;
  const std::string invokeKey_;
  const ProcessEnvironment environment_;
  std::thread::id mainThread_;
  // Scripts posted by evaluateScript and not yet run; any thread.
  std::atomic<std::size_t> scriptsQueued_{0};
  std::shared_ptr<const ShellConfig> config_;
  std::shared_ptr<const PackageInfo> package_;
  ServiceRegistry services_;
  MenuIdSource menuIds_;
  std::optional<platform::MenuBar> applicationMenu_;
  InjectionSources injection_;
  std::vector<std::pair<std::string, platform::ScriptMessageHandler>> messageHandlers_;
  std::vector<std::string> schemeNames_;
  std::vector<std::pair<std::string, std::string>> webViewScripts_;
  WindowEventObserver* windowEventObserver_ = nullptr;
  std::vector<std::function<void()>> exitHooks_;
  std::vector<std::function<void(const std::string&, const std::string&)>> pageLoadedHooks_;
  std::vector<std::function<void(const std::string&)>> menuHooks_;
  std::function<void(App&)> readyHook_;
  bool setupRan_ = false;
  bool exited_ = false;
  WindowManager windows_;
};

}  // namespace mv
