#pragma once
// Shared pieces of the GTK implementation. Everything here runs on the main (GTK) thread.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"

namespace mv::platform::gtk {

class GtkApp;

// Physical pixels from GDK's logical ones, and back.
inline std::int32_t toPhysical(int logical, int scale) { return logical * scale; }
inline int toLogical(std::int32_t physical, int scale) { return scale > 0 ? physical / scale : physical; }

Monitor describeMonitor(GdkMonitor* monitor);

// Builds the GMenu tree and its actions on the application; returns the menu model.
class MenuRenderer {
 public:
  explicit MenuRenderer(GtkApp& app) : app_(app) {}
  GMenuModel* render(const MenuBar& menu);  // transfer full
  Status activate(const std::string& id);

 private:
  void addChildren(GMenu* target, const std::vector<MenuNode>& children);
  std::string actionFor(const MenuNode& node);

  GtkApp& app_;
  std::map<std::string, std::string> actionById_;  // menu id -> "app.<action>"
  std::vector<std::string> registeredActions_;
};

class GtkApp final : public Application {
 public:
  explicit GtkApp(ApplicationOptions options);
  ~GtkApp() override;

  Status initialize(ApplicationObserver* observer) override;
  int run() override;
  void quit(int status) override;
  void postToMainThread(std::function<void()> task) override;
  void runAfter(std::chrono::milliseconds delay, std::function<void()> task) override;
  bool isMainThread() const override;
  Status registerScheme(SchemeRegistration registration) override;
  Status allowTlsCertificate(const std::string& pem, const std::string& host) override;
  Result<std::unique_ptr<Window>> createWindow(const WindowOptions& options, WindowObserver* observer) override;
  Status setMenuBar(const MenuBar& menu) override;
  Status activateMenuItem(const std::string& id) override;
  void showAboutDialog(const AboutInfo& info) override;
  void chooseFiles(Window* parent, const FileChooserOptions& options,
                   std::function<void(std::vector<std::string>)> done) override;
  std::vector<Monitor> monitors() const override;
  std::optional<Monitor> primaryMonitor() const override;
  Theme systemTheme() const override;
  std::optional<std::pair<double, double>> cursorPosition() const override;
  void setAppTheme(std::optional<Theme> theme) override;

  GtkApplication* gtkApplication() const { return app_; }
  ApplicationObserver* observer() const { return observer_; }
  // The window that has (or last had) the focus.
  GtkWindow* activeWindow() const;
  // Runs a standard menu action against the active window.
  void performStandardAction(StandardAction action, const MenuNode* node);

 private:
  static void onStartup(GApplication*, gpointer self);
  static void onActivate(GApplication*, gpointer self);
  static void onOpen(GApplication*, GFile** files, gint count, gchar* hint, gpointer self);
  void launchOnce();

  ApplicationOptions options_;
  GtkApplication* app_ = nullptr;
  ApplicationObserver* observer_ = nullptr;
  GThread* mainThread_ = nullptr;
  bool launched_ = false;
  int exitStatus_ = 0;
  MenuRenderer menus_;
  std::vector<std::string> schemes_;
};

}  // namespace mv::platform::gtk
