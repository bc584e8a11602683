/*
 * Keeps one HandleTable per web view label and per window label, plus the app-wide table app_;
 * mutex_ guards only the two label maps. Tables are made on first request and handed out as
 * shared_ptr, so a holder can keep using one after its label is removed. close searches the
 * caller's web view table, then its window table, then app_.
 */
#include "bridge/core/handle_tables.h"

namespace mv::bridge {

namespace {
// operator[] inserts an empty slot for a new label, which is then filled; later calls return the
// same table.
std::shared_ptr<HandleTable> tableFor(std::map<std::string, std::shared_ptr<HandleTable>>& tables,
                                      const std::string& label) {
  auto& slot = tables[label];
  if (!slot) slot = std::make_shared<HandleTable>();
  return slot;
}
// Unlike tableFor, a lookup that never creates a table.
std::shared_ptr<HandleTable> existing(const std::map<std::string, std::shared_ptr<HandleTable>>& tables,
                                      const std::string& label) {
  auto it = tables.find(label);
  return it == tables.end() ? nullptr : it->second;
}
}  // namespace

std::shared_ptr<HandleTable> HandleTables::webview(const std::string& label) {
  std::lock_guard lock(mutex_);
  return tableFor(webviews_, label);
}

std::shared_ptr<HandleTable> HandleTables::window(const std::string& label) {
  std::lock_guard lock(mutex_);
  return tableFor(windows_, label);
}

void HandleTables::removeWebview(const std::string& label) {
  // Declared before the lock_guard, so it is destroyed after the lock is released and the table's
  // objects are freed unlocked, if no other holder remains.
  std::shared_ptr<HandleTable> gone;
  std::lock_guard lock(mutex_);
  if (auto node = webviews_.extract(label)) gone = std::move(node.mapped());
}

void HandleTables::removeWindow(const std::string& label) {
  std::shared_ptr<HandleTable> gone;
  std::lock_guard lock(mutex_);
  if (auto node = windows_.extract(label)) gone = std::move(node.mapped());
}

// The first table containing the id wins; an id found nowhere falls through to app_.close, which
// fails with invalidResourceText.
Status HandleTables::close(const std::string& webviewLabel, const std::string& windowLabel, HandleId id) {
  std::shared_ptr<HandleTable> byWebview, byWindow;
  {
    std::lock_guard lock(mutex_);
    byWebview = existing(webviews_, webviewLabel);
    byWindow = existing(windows_, windowLabel);
  }
  if (byWebview && byWebview->contains(id)) return byWebview->close(id);
  if (byWindow && byWindow->contains(id)) return byWindow->close(id);
  return app_.close(id);
}

// The maps are copied under the lock and each table cleared outside it; the labels stay mapped to
// their now empty tables.
void HandleTables::clearAll() {
  app_.clear();
  std::map<std::string, std::shared_ptr<HandleTable>> webviews, windows;
  {
    std::lock_guard lock(mutex_);
    webviews = webviews_;
    windows = windows_;
  }
  for (auto& [label, table] : windows) table->clear();
  for (auto& [label, table] : webviews) table->clear();
}

}  // namespace mv::bridge
