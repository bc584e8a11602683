#include "notification/desktop_notifier.h"

#include <chrono>
#include <thread>

#include <gio/gio.h>

#include "notification/desktop_entry.h"

namespace mv::notification {

namespace {

// GVariant strings must be valid UTF-8; anything else would be refused by GLib.
GVariant* utf8String(const std::string& text) {
  gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  GVariant* value = g_variant_new_take_string(valid);
  return value;
}

}  // namespace

// The bus connection of the sends. The session bus is GLib's shared connection; an explicit address
// gets one connection of our own, opened on first use and kept.
class BusLink {
 public:
  explicit BusLink(std::optional<std::string> address) : address_(std::move(address)) {}
  ~BusLink() {
    if (own_ != nullptr) g_object_unref(own_);
  }
  BusLink(const BusLink&) = delete;
  BusLink& operator=(const BusLink&) = delete;

  // A new reference, or null when there is no bus to reach.
  GDBusConnection* connection() {
    if (!address_) return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    std::lock_guard lock(mutex_);
    if (own_ == nullptr || g_dbus_connection_is_closed(own_)) {
      if (own_ != nullptr) g_object_unref(own_);
      own_ = g_dbus_connection_new_for_address_sync(
          address_->c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
    }
    return own_ != nullptr ? static_cast<GDBusConnection*>(g_object_ref(own_)) : nullptr;
  }

  void send(const NotifyRequest& request) {
    GDBusConnection* bus = connection();
    if (bus == nullptr) return;
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    for (const auto& [key, value] : request.hints) {
      GVariant* v = std::holds_alternative<bool>(value) ? g_variant_new_boolean(std::get<bool>(value))
                                                        : utf8String(std::get<std::string>(value));
      g_variant_builder_add(&hints, "{sv}", key.c_str(), v);
    }
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariant* args = g_variant_new("(@su@s@s@sasa{sv}i)", utf8String(request.appName), 0u, g_variant_new_string(""),
                                   utf8String(request.summary), utf8String(request.body), &actions, &hints, -1);
    // The reply (the notification's id) and any error are of no use to anyone.
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                  "org.freedesktop.Notifications", "Notify", args, G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply != nullptr) g_variant_unref(reply);
    g_object_unref(bus);
  }

 private:
  const std::optional<std::string> address_;
  std::mutex mutex_;
  GDBusConnection* own_ = nullptr;  // guarded by mutex_
};

DesktopNotifier::DesktopNotifier(NotifierSetup setup)
    : setup_(std::move(setup)), bus_(std::make_shared<BusLink>(setup_.busAddress)) {}

DesktopNotifier::~DesktopNotifier() = default;

bool DesktopNotifier::withDesktopEntry() {
  std::call_once(identityOnce_, [this] {
    withDesktopEntry_ = isDesktopEntryInstalled(setup_.app.identifier, setup_.dataDirs ? setup_.dataDirs() : xdgDataDirs());
  });
  return withDesktopEntry_;
}

void DesktopNotifier::deliver(const NotificationOptions& options, const TaskSpawner& spawn) {
  NotifyRequest request = notifyRequestFor(buildNotice(options, setup_.app), setup_.app, withDesktopEntry());
  if (!spawn) return;
  spawn([bus = bus_, request = std::move(request)] {
    bus->send(request);
    std::this_thread::sleep_for(std::chrono::duration<float>(kPauseAfterSend));
  });
}

}  // namespace mv::notification
