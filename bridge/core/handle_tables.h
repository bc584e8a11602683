#pragma once
// The three kinds of HandleTable: one per web view, one per window, one for the application.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "bridge/core/handle_table.h"

namespace mv::bridge {

// Threads: any. mutex_ guards the two maps (table lookup or creation only); each table has its own lock.
class HandleTables {
 public:
  HandleTable& app() { return app_; }
  // Created on first use.
  std::shared_ptr<HandleTable> webview(const std::string& label);
  std::shared_ptr<HandleTable> window(const std::string& label);
  // Drops a table when its web view or window goes away (the objects are released, not closed).
  void removeWebview(const std::string& label);
  void removeWindow(const std::string& label);
  // "plugin:resources|close": the web view's table, else the window's, else the application's.
  Status close(const std::string& webviewLabel, const std::string& windowLabel, HandleId id);
  // Process exit: the application's table, then each window's, then each web view's; nothing is closed.
  void clearAll();

 private:
  HandleTable app_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<HandleTable>> webviews_;
  std::map<std::string, std::shared_ptr<HandleTable>> windows_;
};

}  // namespace mv::bridge
