/*
 * Registers the notification service: a page script taken from bytes embedded in the binary, and
 * three async commands. initialize must run first, because it creates the notifier from the app's
 * identifier and product name. notify parses the options, passes them to that notifier together
 * with the calling environment's task spawner, and answers null without waiting for delivery.
 */
#include "notification/notification_service.h"

#include "bridge/core/args.h"
#include "bridge/core/bridge_env.h"
#include "src/app.h"

namespace mv::embedded {
extern const unsigned char notification_js[];
extern const std::size_t notification_js_size;
}  // namespace mv::embedded

namespace mv::notification {

std::string notificationPageScript() {
  // Built from the pointer and an explicit size, so the embedded bytes need no terminating NUL.
  return std::string(reinterpret_cast<const char*>(mv::embedded::notification_js), mv::embedded::notification_js_size);
}

Status NotificationService::initialize(App& app, const nlohmann::json&) {
  const ShellConfig& config = app.config();
  notifier_ = std::make_unique<DesktopNotifier>(
      NotifierSetup{AppIdentity{config.identifier, config.productName}, busAddress_, nullptr});
  return {};
}

void NotificationService::lendCommands(CommandRegistry& registry) {
  bridge::CommandGroup group(name());
  group.async("is_permission_granted", [](const bridge::CommandCall&) -> Result<bridge::Json> { return bridge::Json(true); });
  group.async("request_permission", [](const bridge::CommandCall&) -> Result<bridge::Json> { return bridge::Json("granted"); });
  group.async("notify", [this](const bridge::CommandCall& call) -> Result<bridge::Json> {
    bridge::Args args(call);
    auto raw = args.get<bridge::Json>("options");
    if (!raw) return fail(std::move(raw).error());
    auto options = parseNotificationOptions(*raw);
    // Parse errors are reported against the options argument; if initialize never created a
    // notifier, a valid request is silently dropped.
    if (!options) return fail(args.error("options", options.error()));
    if (notifier_) notifier_->deliver(*options, call.env != nullptr ? call.env->setup().spawn : TaskSpawner{});
    return bridge::Json(nullptr);
  });
  registry.add(std::move(group));
}

}  // namespace mv::notification
