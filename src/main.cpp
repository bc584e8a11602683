// Process entry of the Morvelant shell. It takes no command-line options.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bridge/shell/shell_bridge.h"
#include "src/app.h"
#include "src/startup.h"

namespace {

// Developer aid (no product option): MORVELANT_SCREENSHOT=path saves the window once the page has
// loaded, then quits.
void installScreenshotAid(mv::StartupOptions& options, std::string path) {
  options.setup = [path](mv::App& app) {
    auto taken = std::make_shared<bool>(false);
    auto capture = [&app, path, taken] {
      if (*taken) return;
      *taken = true;
      if (auto* window = app.windows().window("main")) {
        if (auto status = window->saveScreenshot(path); !status) {
          std::fprintf(stderr, "screenshot failed: %s\n", status.error().c_str());
        }
      }
      app.quit(0);
    };
    // Give the last loaded page a few seconds to paint (a failed load is followed by WebKit's error page);
    // give up waiting after 30 seconds.
    auto loads = std::make_shared<int>(0);
    app.onPageLoaded([&app, capture, loads](const std::string&, const std::string&) {
      const int load = ++*loads;
      app.platform().runAfter(std::chrono::milliseconds(3000), [capture, loads, load] {
        if (*loads == load) capture();
      });
    });
    app.platform().runAfter(std::chrono::seconds(30), capture);
  };
}

}  // namespace

int main(int argc, char** argv) {
  mv::StartupOptions options;
  options.arguments.assign(argv, argv + argc);
  options.registerServices = mv::registerShippedServices;
  options.registerCommandGroups = [](mv::App& app) { return mv::bridge::installBridge(app); };
  if (const char* path = std::getenv("MORVELANT_SCREENSHOT"); path && *path) installScreenshotAid(options, path);
  return mv::runShell(std::move(options));
}
