#pragma once
// The platform's application object: run loop, main-thread posting, windows, schemes, menus.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/geometry.h"
#include "platform/menu.h"
#include "platform/scheme.h"
#include "platform/window.h"

namespace mv::platform {

// Told of application-level happenings, on the main thread.
class ApplicationObserver {
 public:
  virtual ~ApplicationObserver() = default;
  // The loop has started and the application has launched: the first loop iteration.
  virtual void onLaunched() = 0;
  // URLs handed over by the operating system.
  virtual void onUrlsOpened(const std::vector<std::string>& urls) = 0;
  // A menu item that is not a standard item was chosen.
  virtual void onMenuItemActivated(const std::string& id) = 0;
};

struct ApplicationOptions {
  std::string applicationId;
  std::string displayName;
  // A unique application hands a second start over to the running one (when a session bus exists);
  // test runs that start many shells side by side turn it off.
  bool unique = true;
  // The process arguments (the program name first). URLs among them are handed over as opened: to the
  // running instance when there is one (this start then ends with 0 and opens no window), else to this one.
  std::vector<std::string> arguments;
};

class Application {
 public:
  virtual ~Application() = default;

  // Opens the display and initialises the toolkit on the calling thread, which becomes the main thread.
  virtual Status initialize(ApplicationObserver* observer) = 0;
  // Runs the loop until quit(); returns the exit status.
  virtual int run() = 0;
  // Ends run() with the given status once the current event has been handled.
  virtual void quit(int status = 0) = 0;

  // Any thread: runs the task on the main thread, in posting order.
  virtual void postToMainThread(std::function<void()> task) = 0;
  // Main thread: runs the task on the main thread after the delay.
  virtual void runAfter(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  virtual bool isMainThread() const = 0;

  // Before the first web view is created.
  virtual Status registerScheme(SchemeRegistration registration) = 0;
  // Lets web views trust a certificate (PEM) for one host; for test servers.
  virtual Status allowTlsCertificate(const std::string& pem, const std::string& host) = 0;

  virtual Result<std::unique_ptr<Window>> createWindow(const WindowOptions& options, WindowObserver* observer) = 0;

  // Installs the menu bar; standard items act on the focused window and web view.
  virtual Status setMenuBar(const MenuBar& menu) = 0;
  // Activates a menu item as if the user had chosen it.
  virtual Status activateMenuItem(const std::string& id) = 0;
  virtual void showAboutDialog(const AboutInfo& info) = 0;

  // Modal file chooser on the main thread; the callback gets the chosen paths (empty when cancelled).
  virtual void chooseFiles(Window* parent, const FileChooserOptions& options,
                           std::function<void(std::vector<std::string>)> done) = 0;

  virtual std::vector<Monitor> monitors() const = 0;
  virtual std::optional<Monitor> primaryMonitor() const = 0;
  virtual Theme systemTheme() const = 0;
  // The pointer's place on the screen in physical pixels.
  virtual std::optional<std::pair<double, double>> cursorPosition() const = 0;
  // Main thread: forces the application's appearance; nothing returns it to the system's.
  virtual void setAppTheme(std::optional<Theme> theme) = 0;
};

// The toolkit implementation (platform/gtk).
std::unique_ptr<Application> createApplication(const ApplicationOptions& options);

}  // namespace mv::platform
