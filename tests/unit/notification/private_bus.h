#pragma once
// A private message bus for tests, optionally with python3-dbusmock's notification daemon on it. The
// daemon's log is read back to see exactly what reached the desktop.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace mv::notification::testing {

struct LoggedNotify {
  std::string appName;
  std::string appIcon;
  std::string summary;
  std::string body;
  std::map<std::string, std::string> hints;  // values as the log writes them: "\"x\"" or "True"
};

class PrivateBus {
 public:
  // Starts a bus daemon; with `withDaemon` also the notification daemon, and waits until it owns its name.
  explicit PrivateBus(bool withDaemon);
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool ready() const { return ready_; }
  const std::string& address() const { return address_; }
  const std::string& dir() const { return dir_; }

  // Notify calls logged so far.
  std::vector<LoggedNotify> notifies() const;
  // Waits (up to timeoutSeconds) until at least `count` calls are logged; returns what is there.
  std::vector<LoggedNotify> waitForNotifies(std::size_t count, double timeoutSeconds = 30) const;

 private:
  std::string dir_;
  std::string address_;
  pid_t bus_ = -1;
  pid_t daemon_ = -1;
  bool ready_ = false;
};

}  // namespace mv::notification::testing
