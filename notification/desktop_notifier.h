#pragma once
// Native delivery: one notify request becomes one Notify call on the desktop notification service
// (org.freedesktop.Notifications on the session bus). deliver() returns at once; the D-Bus call runs
// as a task on the worker pool, which it then holds for a short pause so that a burst reaches the
// desktop paced. Every outcome of a send is discarded.
//
// Threads: deliver() runs on the worker of the notify command; sends run on pool workers.
// - identityOnce_ guards the one-time desktop-entry decision (withDesktopEntry_ is written once under
//   it and only read after it).
// - SessionLink's mutex guards its connection; sends share the link, so a send still queued when the
//   notifier goes away keeps what it needs.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "notification/native_notice.h"
#include "notification/notification_options.h"

namespace mv::notification {

class BusLink;

// Runs a task on the worker pool.
using TaskSpawner = std::function<void(std::function<void()>)>;

struct NotifierSetup {
  AppIdentity app;
  // The bus to send on; the session bus when absent (tests give a private bus).
  std::optional<std::string> busAddress;
  // Where to look for the desktop entry; the XDG data directories when absent.
  std::function<std::vector<std::string>()> dataDirs;
};

class DesktopNotifier {
 public:
  explicit DesktopNotifier(NotifierSetup setup);
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Hands one request over; the send runs as a task given to `spawn`. Never fails, never waits for
  // the desktop.
  void deliver(const NotificationOptions& options, const TaskSpawner& spawn);

  // Decided on the first delivery and kept for the life of the notifier.
  bool withDesktopEntry();

 private:
  const NotifierSetup setup_;
  const std::shared_ptr<BusLink> bus_;
  std::once_flag identityOnce_;
  bool withDesktopEntry_ = false;
};

// The pause after each send, in seconds: the single-precision value of 0.1.
inline constexpr float kPauseAfterSend = 0.1f;

}  // namespace mv::notification
