#pragma once
// The "notification" service: the page's Notification replacement (NotificationPageScript) and the
// commands is_permission_granted, request_permission and notify. Permission is never asked of the
// user; notify hands the request to native delivery and answers at once.

#include <memory>
#include <optional>
#include <string>

#include "notification/desktop_notifier.h"
#include "src/service.h"

namespace mv::notification {

// The page script, embedded at build time.
std::string notificationPageScript();

class NotificationService final : public Service {
 public:
  NotificationService() = default;
  // Tests deliver on a bus of their own.
  explicit NotificationService(std::optional<std::string> busAddress) : busAddress_(std::move(busAddress)) {}

  std::string name() const override { return "notification"; }
  Status initialize(App& app, const nlohmann::json& config) override;
  void lendCommands(CommandRegistry& registry) override;
  std::optional<std::string> pageScript() const override { return notificationPageScript(); }

 private:
  std::optional<std::string> busAddress_;
  // Made at initialisation, before any command can run; read-only afterwards.
  std::unique_ptr<DesktopNotifier> notifier_;
};

}  // namespace mv::notification
