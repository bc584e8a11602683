/*
 * Wires the bridge into a running App. installBridge compiles the policy and builds a ShellBridge
 * holding the worker pool, the shared environment and the main-thread line. It then registers
 * command groups while collecting their page scripts. Last, it hooks up the "ipc" scheme and
 * message handler, the window event observer and an exit hook. The helpers turn App into the
 * callbacks and fact records the core groups take, capturing App by reference, so App must outlive
 * them.
 */
#include "bridge/shell/shell_bridge.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "base/thread_pool.h"
#include "bridge/commands/app_commands.h"
#include "bridge/commands/image_commands.h"
#include "bridge/commands/path_commands.h"
#include "bridge/commands/window_commands.h"
#include "bridge/commands/webview_commands.h"
#include "bridge/core/access_gate.h"
#include "bridge/core/bridge_env.h"
#include "bridge/core/core_groups.h"
#include "bridge/core/ipc_handlers.h"
#include "bridge/core/page_scripts.h"
#include "bridge/core/window_events.h"
#include "bridge/policy/policy_builder.h"
#include "src/app.h"
#include "updater/platform_constants.h"
#include "window/window_event_observer.h"

namespace mv::bridge {

namespace {

// Web views of the window table; every web view is its window's content and shares its label.
class AppPage final : public PageSink {
 public:
  explicit AppPage(App& app) : app_(app) {}
  // Any thread: App::evaluateScript posts to the main thread in order.
  void evaluateScript(const std::string& label, std::string script) override {
    app_.evaluateScript(label, std::move(script));
  }
  // Any thread: the window table has its own lock.
  std::vector<std::string> webviewLabels() const override { return app_.windows().labels(); }

 private:
  App& app_;
};

// The bridge's state in the running shell. Threads: built on the main thread; `pool` runs the
// asynchronous handlers; everything shared is guarded inside BridgeEnv's members.
struct ShellBridge final : WindowEventObserver {
  // Member order matters here. pool is built before env, whose spawn callback submits to it. env
  // is built before mainThread, which reads env.setup() after the setup has been moved in.
  ShellBridge(BridgeSetup setup, std::size_t threads)
      : pool(threads, "mv-worker"), env([this, &setup] {
          setup.spawn = [this](std::function<void()> task) { pool.submit(std::move(task)); };
          return std::move(setup);
        }()),
        mainThread(env.setup().postToMain, env.setup().onMainThread) {}

  // The event is sent to the page first, and its status is discarded. Then, for a destroyed
  // window, the label's web view and window handle tables are emptied.
  void onWindowEvent(const std::string& label, const platform::WindowEvent& event) override {
    (void)emitWindowEvent(env.events(), label, event);
    if (std::holds_alternative<platform::WindowDestroyed>(event)) {
      env.handles().removeWebview(label);
      env.handles().removeWindow(label);
    }
  }
  bool vetoClose(const std::string& label) override { return closeRequested(env.events(), label); }

  ThreadPool pool;
  BridgeEnv env;
  // The worker commands' way to native objects; closed at exit before the pool is joined.
  MainThreadLine mainThread;
};

BaseDirectories baseDirectories(const App& app) {
  BaseDirectories dirs;
  // An unset HOME leaves home at its default, and a failed temp lookup leaves tempDir unset.
  if (const char* home = std::getenv("HOME")) dirs.home = home;
  std::error_code error;
  const auto temp = std::filesystem::temp_directory_path(error);
  if (!error) dirs.tempDir = temp.string();
  // Inside a bundle the resources sit beside Contents/MacOS; elsewhere beside the executable.
  const std::filesystem::path executable = app.environment().executablePath;
  if (!executable.empty()) {
    const auto folder = executable.parent_path();
    // For example, /Applications/Foo.app/Contents/MacOS/foo gives
    // /Applications/Foo.app/Contents/Resources, and /opt/foo/bin/foo gives /opt/foo/bin.
    dirs.resourceDir = folder.filename() == "MacOS" && folder.parent_path().filename() == "Contents"
                           ? (folder.parent_path() / "Resources").string()
                           : folder.string();
  }
  dirs.identifier = app.config().identifier;
  return dirs;
}

AppFacts appFacts(const App& app) {
  AppFacts facts;
  // The configured version and product name win over the package's. With no configured version,
  // the package version is used as text.
  facts.version = app.config().version.value_or(app.package().version.toString());
  facts.name = app.config().productName.value_or(app.package().name);
  facts.identifier = app.config().identifier;
  facts.shellVersion = MORVELANT_SHELL_VERSION;
  const auto platform = updater::buildPlatform();
  // bundleType stays empty when the build platform's package kind is "unknown".
  if (platform.packageKind != "unknown") facts.bundleType = platform.packageKind;
  facts.defaultIcon = defaultWindowIconRgba();
  return facts;
}

// Main thread, as the app group's commands run there.
AppControls appControls(App& app) {
  AppControls controls;
  controls.setVisible = [&app](bool visible) {
    for (const auto& label : app.windows().labels()) {
      // A label whose window lookup returns null is skipped.
      if (auto* window = app.windows().window(label)) visible ? window->show() : window->hide();
    }
  };
  controls.setTheme = [&app](std::optional<Theme> theme) { app.platform().setAppTheme(theme); };
  return controls;
}

WindowAccess windowAccess(App& app) {
  WindowAccess access;
  access.find = [&app](const std::string& label) { return app.windows().window(label); };
  access.labels = [&app] { return app.windows().labels(); };
  access.platform = [&app]() -> platform::Application& { return app.platform(); };
  access.create = [&app](const WindowSpec& spec) { return app.windows().createWindow(spec); };
  return access;
}

WebviewHost webviewHost(App& app) {
  WebviewHost host;
  host.labels = [&app] { return app.windows().labels(); };
  host.window = [&app](const std::string& label) { return app.windows().window(label); };
  host.createWindow = [&app](const WindowSpec& spec) { return app.windows().createWebViewWindow(spec); };
  return host;
}

}  // namespace

Status installBridge(App& app, BridgeOptions options) {
  AccessPolicy policy;
  // A supplied policy is used as is. Otherwise a failing shipped build aborts before anything is
  // registered.
  if (options.policy) {
    policy = std::move(*options.policy);
  } else {
    auto shipped = buildShippedAccessPolicy();
    if (!shipped) return fail(std::move(shipped).error());
    policy = std::move(*shipped);
  }
  auto classifier = OriginClassifier::shipped();
  if (!classifier) return fail(std::move(classifier).error());

  BridgeSetup setup;
  setup.invokeKey = app.invokeKey();
  setup.page = std::make_shared<AppPage>(app);
  // The compiled policy becomes a shared const object, paired with the classifier in the gate that
  // decides each call.
  setup.allow = makeAccessGate(std::make_shared<const GuardedAccessPolicy>(std::move(policy)), std::move(*classifier));
  setup.postToMain = [&app](std::function<void()> task) { app.postToMainThread(std::move(task)); };
  setup.onMainThread = [&app] { return app.isMainThread(); };
  // hardware_concurrency may return 0, so at least two workers run: 0 or 1 gives 2, and 8 gives 8.
  const std::size_t threads = std::max(2u, std::thread::hardware_concurrency());
  auto bridge = std::make_shared<ShellBridge>(std::move(setup), threads);
  BridgeEnv& env = bridge->env;

  // Groups in registration order: the services', the bridge's core groups, the channel group.
  std::vector<std::string> pageScripts;
  // Services lend their commands first, so their groups come before the core groups. A service
  // without a page script adds none.
  app.services().forEach([&](Service& service) {
    service.lendCommands(env.commands());
    if (auto script = service.pageScript()) pageScripts.push_back(*script);
  });
  // The core groups follow in this fixed order, and their non-empty page scripts are collected in
  // the same order. The window and web view groups get the bridge's main-thread line.
  for (auto group : {pathCommandGroup(baseDirectories(app)), eventCommandGroup(),
                     windowCommandGroup(windowAccess(app), bridge->mainThread),
                     webviewCommandGroup(webviewHost(app), bridge->mainThread),
                     appCommandGroup(appFacts(app), appControls(app)), resourcesCommandGroup(), imageCommandGroup(),
                     channelCommandGroup()}) {
    if (!group.script().empty()) pageScripts.push_back(group.script());
    env.commands().add(std::move(group));
  }
  for (auto& group : options.extraGroups) {
    if (!group.script().empty()) pageScripts.push_back(group.script());
    env.commands().add(std::move(group));
  }

  auto& injection = app.injection();
  injection.transportScript = transportScript(app.invokeKey());
  injection.bridgeCoreScript = std::string(bridgeCoreScript());
  // Group scripts are appended after any already on the list. The transport script uses the same
  // invoke key as the setup.
  injection.groupPageScripts.insert(injection.groupPageScripts.end(), pageScripts.begin(), pageScripts.end());

  auto scheme = app.registerScheme(
      {"ipc",
       [bridge, &app](platform::SchemeRequest request, platform::SchemeResponder responder) {
         // Each request is served against the bridge kept alive by this capture. It comes with a
         // test for whether the label still has a web view.
         handleSchemeRequest(
             bridge->env, [&app](const std::string& label) { return app.windows().webView(label) != nullptr; },
             std::move(request), std::move(responder));
       },
       true, true});
  // On failure the message handler, observer and exit hook are not installed.
  if (!scheme) return scheme;
  app.addScriptMessageHandler("ipc", [bridge](const platform::ScriptMessage& message) {
    handleScriptMessage(bridge->env, message);
  });
  // App gets a raw pointer; the bridge stays alive through the shared pointers held by the
  // registered handler lambdas and the exit hook.
  app.setWindowEventObserver(bridge.get());
  app.addExitHook([bridge] {
    // Work still queued is dropped; running handlers finish before the tables go. The loop has
    // ended, so handlers waiting on the main thread are let go first.
    bridge->mainThread.close();
    (void)bridge->pool.shutdown(ThreadPool::Shutdown::Drop);
    // Cleared last, once no worker handler can still be using them.
    bridge->env.handles().clearAll();
  });
  return {};
}

}  // namespace mv::bridge
