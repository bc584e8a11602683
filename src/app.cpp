#include "src/app.h"

#include <unistd.h>

#include <cstdio>

#include "src/failure_report.h"

namespace mv {

App::App(std::unique_ptr<platform::Application> platform, std::string invokeKey, ProcessEnvironment environment)
    : platform_(std::move(platform)),
      invokeKey_(std::move(invokeKey)),
      environment_(std::move(environment)),
      mainThread_(std::this_thread::get_id()),
      windows_(*this) {}

App::~App() { windows_.destroyAll(); }

void App::setConfig(std::shared_ptr<const ShellConfig> config, std::shared_ptr<const PackageInfo> package) {
  config_ = std::move(config);
  package_ = std::move(package);
}

Status App::initializePlatform() { return platform_->initialize(this); }

void App::postToMainThread(std::function<void()> task) { platform_->postToMainThread(std::move(task)); }

void App::evaluateScript(const std::string& webViewLabel, std::string script) {
  // On the main thread with nothing queued before it, the script runs now: a reply need not wait for
  // a loop iteration. Otherwise it queues behind the scripts already posted, keeping their order.
  if (isMainThread() && scriptsQueued_.load(std::memory_order_acquire) == 0) {
    if (auto* view = windows_.webView(webViewLabel)) view->evaluateScript(script);
    return;
  }
  scriptsQueued_.fetch_add(1, std::memory_order_acq_rel);
  postToMainThread([this, webViewLabel, script = std::move(script)] {
    scriptsQueued_.fetch_sub(1, std::memory_order_acq_rel);
    if (auto* view = windows_.webView(webViewLabel)) view->evaluateScript(script);
  });
}

void App::addScriptMessageHandler(std::string name, platform::ScriptMessageHandler handler) {
  messageHandlers_.emplace_back(std::move(name), std::move(handler));
}

Status App::registerScheme(platform::SchemeRegistration registration) {
  for (const auto& name : schemeNames_) {
    if (name == registration.name) return {};  // the first registration of a name wins
  }
  schemeNames_.push_back(registration.name);
  return platform_->registerScheme(std::move(registration));
}

void App::addWebViewScript(std::string webViewLabel, std::string script) {
  webViewScripts_.emplace_back(std::move(webViewLabel), std::move(script));
}

Status App::installApplicationMenu(platform::MenuBar menu) {
  if (auto status = platform_->setMenuBar(menu); !status) return status;
  // GTK has no registered windows or help menu; the reserved ids stay in the model for the menu commands.
  applicationMenu_ = std::move(menu);
  return {};
}

int App::run() {
  const int status = platform_->run();
  runExit();
  return status;
}

void App::quit(int status) { platform_->quit(status); }

void App::runExit() {
  if (exited_) return;
  exited_ = true;
  services_.notify(*this, RunExit{});
  for (auto& hook : exitHooks_) hook();
  windows_.destroyAll();
}

std::vector<platform::UserScript> App::injectionFor(const std::string& windowLabel, const std::string& webViewLabel,
                                                    const std::vector<std::string>& webViewScripts,
                                                    bool zoomHotkeysEnabled) {
  InjectionSources sources = injection_;
  // Group page scripts in group registration order: the services first, then the core groups.
  std::vector<std::string> groupScripts;
  services_.forEach([&groupScripts](Service& service) {
    if (auto script = service.pageScript()) groupScripts.push_back(std::move(*script));
  });
  groupScripts.insert(groupScripts.end(), injection_.groupPageScripts.begin(), injection_.groupPageScripts.end());
  sources.groupPageScripts = std::move(groupScripts);

  std::vector<std::string> own;
  for (const auto& [label, script] : webViewScripts_) {
    if (label == webViewLabel) own.push_back(script);
  }
  own.insert(own.end(), webViewScripts.begin(), webViewScripts.end());
  return buildInjectionList(sources, windowLabel, webViewLabel, own, zoomHotkeysEnabled);
}

std::vector<std::pair<std::string, platform::ScriptMessageHandler>> App::scriptMessageHandlers() {
  return messageHandlers_;
}

bool App::allowNavigation(const std::string& url) {
  bool allowed = true;
  services_.forEach([&](Service& service) {
    if (allowed && !service.allowNavigation(url)) allowed = false;
  });
  return allowed;
}

void App::windowEvent(const std::string& label, const platform::WindowEvent& event) {
  if (windowEventObserver_) windowEventObserver_->onWindowEvent(label, event);
  services_.notify(*this, WindowRunEvent{label, event});
}

bool App::vetoClose(const std::string& label) {
  return windowEventObserver_ != nullptr && windowEventObserver_->vetoClose(label);
}

void App::lastWindowDestroyed() {
  // The exit request: nothing in the shell prevents it.
  quit(0);
}

void App::pageLoaded(const std::string& label, const std::string& url) {
  for (auto& hook : pageLoadedHooks_) hook(label, url);
}

void App::onLaunched() {
  setupRan_ = true;
  for (const auto& spec : config_->windows) {
    if (!spec.create) continue;
    if (auto status = windows_.createWebViewWindow(spec); !status) {
      // Raised inside the toolkit's launch callback, where it cannot be returned: report and end at once.
      reportFailure("main", "Failed to setup app: " + status.error());
      std::fflush(stdout);
      _exit(101);
    }
  }
  if (readyHook_) readyHook_(*this);
  services_.notify(*this, RunReady{});
}

void App::onUrlsOpened(const std::vector<std::string>& urls) { services_.notify(*this, UrlsOpened{urls}); }

void App::onMenuItemActivated(const std::string& id) {
  for (auto& hook : menuHooks_) hook(id);
  services_.notify(*this, MenuRunEvent{id});
}

}  // namespace mv
