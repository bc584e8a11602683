// page-runner [--remote] [--timeout SECONDS] PAGE.html
//
// Runs the real shell (the product's start-up) with a test configuration on one page and prints what
// the page reports through `pageRunner.report(result)`, one JSON line on stdout. Exit status: 0 when
// result.ok is true, 1 when false (or the page ended without a report), 2 on timeout, 101 when start-up
// failed. Test-only options: --end close|quit (how the window ends after the report: the close path,
// or the Quit menu item), --fail-service NAME (that service's initialisation fails), --window-url URL
// (the window loads URL instead of the page), --screenshot PATH (saves the window
// as PNG when the page reports), --log-run-events (a last service writes every run event it is told
// of to stderr, one "run event: NAME" line each), --open URL (repeatable: URLs handed over at start, as
// the system does when a link starts the app), --unique (the shell registers as the single instance on
// the session bus, so that a second start of the app hands its URLs over to it).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/shell/shell_bridge.h"
#include "bridge/testing/e2e_group.h"
#include "src/app.h"
#include "src/startup.h"
#include "window/asset_scheme.h"
#include "tests/e2e/page_runner/https_server.h"
#include "tests/e2e/page_runner/key_press.h"
#include "tests/e2e/page_runner/test_config.h"
#include "updater/updater_service.h"

namespace mv::embedded {
extern const unsigned char runner_script_js[];
extern const std::size_t runner_script_js_size;
}  // namespace mv::embedded

namespace {

using nlohmann::json;

struct Options {
  bool remote = false;
  int timeoutSeconds = 30;
  std::string end = "close";
  std::optional<std::string> failService;
  std::optional<std::string> windowUrl;
  std::optional<std::string> screenshot;
  bool logRunEvents = false;
  // The updater's test seams: --updater-endpoint URL (repeatable), --pubkey BASE64,
  // --insecure-transport, --install-location DIR.
  mv::updater::UpdaterServiceOptions updater;
  bool updaterOptions = false;
  std::vector<std::string> openUrls;
  bool unique = false;
  std::filesystem::path page;
};

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (arg == "--remote") {
      options.remote = true;
    } else if (arg == "--timeout") {
      auto v = value();
      if (!v) return std::nullopt;
      options.timeoutSeconds = std::atoi(v->c_str());
    } else if (arg == "--end") {
      auto v = value();
      if (!v || (*v != "close" && *v != "quit")) return std::nullopt;
      options.end = *v;
    } else if (arg == "--fail-service") {
      options.failService = value();
      if (!options.failService) return std::nullopt;
    } else if (arg == "--open") {
      auto v = value();
      if (!v) return std::nullopt;
      options.openUrls.push_back(*v);
    } else if (arg == "--unique") {
      options.unique = true;
    } else if (arg == "--log-run-events") {
      options.logRunEvents = true;
    } else if (arg == "--screenshot") {
      options.screenshot = value();
      if (!options.screenshot) return std::nullopt;
    } else if (arg == "--window-url") {
      options.windowUrl = value();
      if (!options.windowUrl) return std::nullopt;
    } else if (arg == "--updater-endpoint" || arg == "--pubkey" || arg == "--install-location") {
      auto v = value();
      if (!v) return std::nullopt;
      if (arg == "--updater-endpoint") options.updater.endpoints.push_back(*v);
      else if (arg == "--pubkey") options.updater.pubkey = *v;
      else options.updater.installLocation = *v;
      options.updaterOptions = true;
    } else if (arg == "--insecure-transport") {
      options.updater.insecureTransport = true;
      options.updaterOptions = true;
    } else if (!arg.empty() && arg[0] != '-' && options.page.empty()) {
      options.page = arg;
    } else {
      return std::nullopt;
    }
  }
  if (options.page.empty() || options.timeoutSeconds <= 0) return std::nullopt;
  return options;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class FailingService final : public mv::Service {
 public:
  explicit FailingService(std::string name) : name_(std::move(name)) {}
  std::string name() const override { return name_; }
  mv::Status initialize(mv::App&, const json&) override { return mv::fail("initialisation refused by the test"); }

 private:
  std::string name_;
};

// Writes the run events it is told of, so tests can see the order the services see.
class RunEventLog final : public mv::Service {
 public:
  std::string name() const override { return "e2e-run-events"; }
  mv::Status initialize(mv::App&, const json& config) override {
    std::fprintf(stderr, "run event: Initialize %s\n", config.dump().c_str());
    return {};
  }
  void onRunEvent(mv::App&, const mv::RunEvent& event) override {
    std::string text;
    if (std::holds_alternative<mv::RunReady>(event)) text = "Ready";
    if (std::holds_alternative<mv::RunExit>(event)) text = "Exit";
    if (const auto* window = std::get_if<mv::WindowRunEvent>(&event)) {
      static constexpr const char* kNames[] = {"WindowCreated", "WebViewCreated", "Resized", "Moved", "Focused",
                                               "Blurred", "ScaleChanged", "ThemeChanged", "DragEnter", "DragOver",
                                               "DragDrop", "DragLeave", "CloseRequested", "Destroyed"};
      text = "Window " + window->label + " " + kNames[window->event.index()];
    }
    if (!text.empty()) std::fprintf(stderr, "run event: %s\n", text.c_str());
  }
};

// The menu item with this label path in the current application menu.
std::optional<std::string> menuItemId(const mv::platform::MenuNode& node, const std::vector<std::string>& path,
                                      std::size_t depth = 0) {
  if (depth == path.size()) return node.id;
  for (const auto& child : node.children) {
    if (child.label == path[depth]) return menuItemId(child, path, depth + 1);
  }
  return std::nullopt;
}

struct Run {
  Options options;
  std::optional<json> result;
  bool timedOut = false;
};

json windowFacts(mv::App& app) {
  json facts = json::object();
  facts["windowCount"] = app.windows().count();
  facts["labels"] = app.windows().labels();
  if (auto* window = app.windows().window("main")) {
    const auto outer = window->outerPosition();
    const auto inner = window->innerPosition();
    const auto size = window->innerSize();
    facts["title"] = window->title();
    facts["x"] = outer.x;
    facts["y"] = outer.y;
    facts["innerX"] = inner.x;
    facts["innerY"] = inner.y;
    facts["width"] = size.width;
    facts["height"] = size.height;
  }
  if (auto monitor = app.platform().primaryMonitor()) {
    facts["workArea"] = {{"x", monitor->workArea.position.x},
                         {"y", monitor->workArea.position.y},
                         {"width", monitor->workArea.size.width},
                         {"height", monitor->workArea.size.height},
                         {"scaleFactor", monitor->scaleFactor}};
  }
  return facts;
}

void endWindow(mv::App& app, const Options& options) {
  if (options.screenshot) {
    if (auto* window = app.windows().window("main")) {
      if (auto saved = window->saveScreenshot(*options.screenshot); !saved) {
        std::fprintf(stderr, "page-runner: screenshot failed: %s\n", saved.error().c_str());
      }
    }
  }
  if (options.end == "quit") {
    const auto& menu = app.applicationMenu();
    const auto id = menu ? menuItemId(*menu, {"Morvelant", "Quit Morvelant"}) : std::nullopt;
    if (id && app.platform().activateMenuItem(*id)) return;
    app.quit(0);
    return;
  }
  if (auto* window = app.windows().window("main")) {
    window->requestClose();
  } else {
    app.quit(0);
  }
}

void onMessage(mv::App& app, Run& run, const mv::platform::ScriptMessage& message) {
  if (!message.body) return;
  const json parsed = json::parse(*message.body, nullptr, false);
  if (!parsed.is_object()) return;
  const std::string type = parsed.value("type", "");
  if (type == "report") {
    if (run.result) return;
    run.result = parsed.contains("result") ? parsed["result"] : json();
    std::cout << run.result->dump() << std::endl;
    endWindow(app, run.options);
  } else if (type == "ask") {
    const auto id = parsed.value("id", 0);
    const std::string what = parsed.value("what", "");
    json answer;
    if (what == "window") {
      answer = windowFacts(app);
    } else if (what == "say" && parsed["args"].is_string()) {
      // One line on stderr, for drivers that wait for the page.
      std::fprintf(stderr, "page says: %s\n", parsed["args"].get<std::string>().c_str());
      answer = true;
    } else if (what == "open" && parsed["args"].is_array()) {
      // A batch handed over while running, as the platform delivers one.
      app.services().notify(app, mv::UrlsOpened{parsed["args"].get<std::vector<std::string>>()});
      answer = true;
    } else if (what == "pressKey" && parsed["args"].is_object()) {
      const json& args = parsed["args"];
      mv::e2e::KeyStroke press{args.value("key", ""), args.value("control", false), args.value("shift", false)};
      auto pressed = mv::e2e::pressKey(press);
      answer = pressed ? json{{"ok", true}} : json{{"error", pressed.error()}};
    } else if (what == "createWindow") {
      // A web view window from a WindowSpec in its JSON form: {"ok": true} or {"error": text}.
      auto spec = mv::WindowSpec::fromJson(parsed["args"]);
      mv::Status created = spec ? app.windows().createWebViewWindow(*spec) : mv::Status(mv::fail(spec.error()));
      answer = created ? json{{"ok", true}} : json{{"error", created.error()}};
    } else if (what == "menu" && parsed["args"].is_array()) {
      const auto& menu = app.applicationMenu();
      const auto itemId = menu ? menuItemId(*menu, parsed["args"].get<std::vector<std::string>>()) : std::nullopt;
      answer = itemId && app.platform().activateMenuItem(*itemId).ok();
    }
    app.evaluateScript(message.webViewLabel,
                       "window.pageRunner._answer(" + std::to_string(id) + ", " + answer.dump() + ");");
  }
}

}  // namespace

int main(int argc, char** argv) {
  auto parsed = parse(argc, argv);
  if (!parsed) {
    std::fprintf(stderr, "usage: page-runner [--remote] [--timeout SECONDS] PAGE.html\n");
    return 64;
  }
  Run run{*parsed, std::nullopt, false};
  const Options& options = run.options;
  const std::string pageText = readFile(options.page);
  if (pageText.empty()) {
    std::fprintf(stderr, "page-runner: cannot read %s\n", options.page.c_str());
    return 64;
  }
  const std::string pageName = options.page.filename().string();

  std::unique_ptr<mv::e2e::HttpsServer> server;
  std::string pageUrl = std::string(mv::kAssetRoot) + pageName;
  if (options.remote) {
    auto started = mv::e2e::HttpsServer::start(std::filesystem::absolute(options.page).parent_path().string());
    if (!started) {
      std::fprintf(stderr, "page-runner: %s\n", started.error().c_str());
      return 64;
    }
    server = std::move(*started);
    pageUrl = "https://127.0.0.1:" + std::to_string(server->port()) + "/" + pageName;
  }
  if (options.windowUrl) pageUrl = *options.windowUrl;

  mv::StartupOptions startup;
  // The platform sees the URLs to open, not the runner's own options.
  startup.arguments = {argv[0]};
  startup.arguments.insert(startup.arguments.end(), options.openUrls.begin(), options.openUrls.end());
  startup.uniqueApplication = options.unique;
  startup.buildConfig = [pageUrl] { return mv::e2e::testShellConfig({pageUrl}); };
  startup.registerServices = [&options](mv::ServiceRegistry& registry) {
    mv::registerShippedServices(registry);
    if (options.failService) registry.add(std::make_unique<FailingService>(*options.failService));
    if (options.logRunEvents) registry.add(std::make_unique<RunEventLog>());
    if (options.updaterOptions) registry.add(std::make_unique<mv::updater::UpdaterService>(options.updater));
  };
  // A local page joins the embedded documents under its own name.
  const std::string pagePath = "/" + pageName;
  startup.documents = [pagePath, pageText](std::string_view path) -> std::optional<std::string> {
    if (path == pagePath) return pageText;
    return mv::embeddedDocument(path);
  };
  const std::string certificate = server ? server->certificatePem() : std::string();
  // The bridge, with the test-only "e2e" group granted to local pages of "main".
  startup.registerCommandGroups = [](mv::App& app) -> mv::Status {
    auto policy = mv::bridge::e2eAccessPolicy();
    if (!policy) return mv::fail(policy.error());
    auto windowByLabel = [&app](const std::string& label) { return app.windows().window(label); };
    return mv::bridge::installBridge(app, {std::move(*policy), {mv::bridge::e2eCommandGroup(windowByLabel)}});
  };
  startup.beforeRun = [&run, certificate](mv::App& app) -> mv::Status {
    if (!certificate.empty()) {
      if (auto status = app.platform().allowTlsCertificate(certificate, "127.0.0.1"); !status) return status;
    }
    app.addWebViewScript("main", std::string(reinterpret_cast<const char*>(mv::embedded::runner_script_js),
                                             mv::embedded::runner_script_js_size));
    app.addScriptMessageHandler("pageRunner", [&app, &run](const mv::platform::ScriptMessage& message) {
      onMessage(app, run, message);
    });
    return {};
  };
  startup.setup = [&run](mv::App& app) {
    app.platform().runAfter(std::chrono::seconds(run.options.timeoutSeconds), [&app, &run] {
      if (run.result) return;
      run.timedOut = true;
      std::cout << json{{"ok", false}, {"error", "timeout"}}.dump() << std::endl;
      app.quit(0);
    });
  };

  const int status = mv::runShell(std::move(startup));
  if (server) server->stop();
  if (status != 0) return status;
  if (run.timedOut) return 2;
  if (!run.result) {
    std::fprintf(stderr, "page-runner: the shell ended before the page reported\n");
    return 1;
  }
  return run.result->is_object() && run.result->contains("ok") && (*run.result)["ok"] == true ? 0 : 1;
}
