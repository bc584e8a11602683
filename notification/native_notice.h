#pragma once
// What delivery takes from one notify request, and the desktop notification service's Notify call
// built from it.

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "notification/notification_options.h"

namespace mv::notification {

// Who the notifications come from: the configuration's application identifier and product name.
struct AppIdentity {
  std::string identifier;                  // "com.morvelant.desktop"
  std::optional<std::string> productName;  // "Morvelant"
};

struct NativeNotice {
  std::string identifier;
  std::optional<std::string> title;  // the request's title, else the product name
  std::optional<std::string> body;
  std::optional<std::string> icon;  // kept, but it changes nothing on the desktop
  std::optional<std::string> sound;
};

NativeNotice buildNotice(const NotificationOptions& options, const AppIdentity& app);

// The sound name that asks for the desktop's default notification sound.
inline constexpr const char* kDefaultSoundName = "NSUserNotificationDefaultSoundName";
inline constexpr const char* kDefaultSoundTheme = "message-new-instant";

using HintValue = std::variant<std::string, bool>;

// Arguments of org.freedesktop.Notifications.Notify. No actions, no icon, default expiry.
struct NotifyRequest {
  std::string appName;
  std::string summary;
  std::string body;
  std::vector<std::pair<std::string, HintValue>> hints;
};

// `withDesktopEntry`: the app's desktop entry is installed, so the notice names it for the desktop to
// show the app's name and icon.
NotifyRequest notifyRequestFor(const NativeNotice& notice, const AppIdentity& app, bool withDesktopEntry);

}  // namespace mv::notification
