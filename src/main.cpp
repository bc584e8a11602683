// Process entry of the Morvelant shell. It takes no command-line options.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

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
    // Give the loaded page a moment to paint; give up waiting for the load after 20 seconds.
    app.onPageLoaded([&app, capture](const std::string&, const std::string&) {
      app.platform().runAfter(std::chrono::milliseconds(700), capture);
    });
    app.platform().runAfter(std::chrono::seconds(20), capture);
  };
}

}  // namespace

int main(int argc, char** argv) {
  mv::StartupOptions options;
  options.arguments.assign(argv, argv + argc);
  options.registerServices = mv::registerShippedServices;
  if (const char* path = std::getenv("MORVELANT_SCREENSHOT"); path && *path) installScreenshotAid(options, path);
  return mv::runShell(std::move(options));
}
