/*
 * Turns a parsed notify request into the notice kept for delivery, and that notice into the
 * arguments of the desktop service's Notify call. Missing text falls back in steps: the title to
 * the product name, the app name to the identifier, and anything still absent to an empty string.
 */
#include "notification/native_notice.h"

namespace mv::notification {

NativeNotice buildNotice(const NotificationOptions& options, const AppIdentity& app) {
  NativeNotice notice;
  notice.identifier = app.identifier;
  notice.title = options.title ? options.title : app.productName;
  notice.body = options.body;
  notice.icon = options.icon;
  notice.sound = options.sound;
  return notice;
}

NotifyRequest notifyRequestFor(const NativeNotice& notice, const AppIdentity& app, bool withDesktopEntry) {
  NotifyRequest request;
  request.appName = app.productName.value_or(app.identifier);
  request.summary = notice.title.value_or("");
  request.body = notice.body.value_or("");
  if (withDesktopEntry) request.hints.emplace_back("desktop-entry", notice.identifier);
  // An empty sound name counts as no sound, so the request asks the desktop to stay silent.
  if (notice.sound && !notice.sound->empty()) {
    // The default-sound name is swapped for a sound theme name; any other name is passed through
    // as given.
    request.hints.emplace_back("sound-name", *notice.sound == kDefaultSoundName ? std::string(kDefaultSoundTheme)
                                                                                 : *notice.sound);
  } else {
    request.hints.emplace_back("suppress-sound", true);
  }
  return request;
}

}  // namespace mv::notification
