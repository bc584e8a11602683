/*
 * Builds the permission manifests the shell ships with. Each command group becomes a manifest
 * holding one allow- and one deny- permission per command, named with underscores turned into
 * hyphens. Each also gets a default set of the allow- permissions it grants without further
 * naming. The window manifest is assembled from two command lists so that only the first list
 * enters its default set. The "core" manifest has no commands; its default set names the default
 * sets of the other core manifests, resolved across manifests by the policy builder.
 */
#include "bridge/policy/shipped_manifests.h"

#include <string>
#include <string_view>


namespace mv {
namespace {

using Names = std::vector<std::string_view>;

// For example, "remove_at" becomes "remove-at". Names in default sets must match these exactly, or
// resolution fails with "not found".
std::string hyphenated(std::string_view command) {
  std::string out(command);
  for (char& c : out)
    if (c == '_') c = '-';
  return out;
}

// Keeps the command order, which becomes the default set's order.
std::vector<std::string> allowAll(const Names& commands) {
  std::vector<std::string> out;
  for (auto c : commands) out.push_back("allow-" + hyphenated(c));
  return out;
}

// Every command gets an allow- and a deny- permission; neither carries a scope.
PermissionManifest manifest(std::string_view name, const Names& commands, std::vector<std::string> defaultSet) {
  // No named sets are made, and the default set is taken as given, not checked against the
  // commands here.
  PermissionManifest m{std::string(name), std::move(defaultSet), {}, {}};
  for (auto c : commands) {
    // For example, "set_title" yields "allow-set-title" allowing it and "deny-set-title" denying
    // it.
    m.permissions.push_back({"allow-" + hyphenated(c), {std::string(c)}, {}});
    m.permissions.push_back({"deny-" + hyphenated(c), {}, {std::string(c)}});
  }
  return m;
}

// One list serves both as the menu commands and, through allowAll, as the default set, so every
// menu command is granted by default.
Names menuDefaultOrder() {
  return {
    "new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
    "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled", "set_accelerator",
    "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"};
}

// Every tray command is granted by default through allowAll.
Names trayCommands() {
  return {
    "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
    "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"};
}

// Every notification command is granted by default through allowAll.
Names notificationCommands() {
  return {
    "batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
    "is_permission_granted", "list_channels", "notify", "permission_state", "register_action_types",
    "register_listener", "remove_active", "request_permission", "show"};
}

// Commands whose allow- permissions form the window default set.
Names windowGrantedCommands() {
  return {
    "available_monitors", "current_monitor", "cursor_position", "get_all_windows", "inner_position",
    "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
    "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
    "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size", "primary_monitor",
    "scale_factor", "theme", "title"};
}

// Window commands that get permissions but stay out of the default set, so a capability must name
// each one it wants.
Names windowOtherCommands() {
  return {
    "center", "close", "create", "destroy", "hide", "maximize", "minimize", "request_user_attention",
    "set_always_on_bottom", "set_always_on_top", "set_background_color", "set_badge_count", "set_badge_label",
    "set_closable", "set_content_protected", "set_cursor_grab", "set_cursor_icon", "set_cursor_position",
    "set_cursor_visible", "set_decorations", "set_effects", "set_enabled", "set_focus", "set_focusable",
    "set_fullscreen", "set_icon", "set_ignore_cursor_events", "set_max_size", "set_maximizable", "set_min_size",
    "set_minimizable", "set_overlay_icon", "set_position", "set_progress_bar", "set_resizable", "set_shadow",
    "set_simple_fullscreen", "set_size", "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title",
    "set_title_bar_style", "set_visible_on_all_workspaces", "show", "start_dragging", "start_resize_dragging",
    "toggle_maximize", "unmaximize", "unminimize"};
}

PermissionManifest windowManifest() {
  auto m = manifest("core:window", windowGrantedCommands(), allowAll(windowGrantedCommands()));
  // The second manifest's empty default set is dropped; only its permissions are appended after
  // the granted ones.
  auto rest = manifest("core:window", windowOtherCommands(), {});
  for (auto& p : rest.permissions) m.permissions.push_back(std::move(p));
  return m;
}

}  // namespace

std::vector<PermissionManifest> shippedPermissionManifests() {
  std::vector<PermissionManifest> all;
  // The default set grants the version, name, shell version, identifier, bundle type and listener
  // commands; hiding, showing, themes, the dock, the icon and data stores need explicit
  // permissions.
  all.push_back(manifest("core:app",
                         {"app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers",
                          "identifier", "name", "register_listener", "remove_data_store", "remove_listener",
                          "set_app_theme", "set_dock_visibility", "version", "shell_version"},
                         {"allow-version", "allow-name", "allow-shell-version", "allow-identifier", "allow-bundle-type",
                          "allow-register-listener", "allow-remove-listener"}));
  all.push_back(manifest("core:event", {"emit", "emit_to", "listen", "unlisten"},
                         {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}));
  all.push_back(manifest("core:image", {"from_bytes", "from_path", "new", "rgba", "size"},
                         {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}));
  all.push_back(manifest("core:menu", menuDefaultOrder(), allowAll(menuDefaultOrder())));
  all.push_back(manifest("core:path",
                         {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                          "resolve_directory"},
                         {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join", "allow-dirname",
                          "allow-extname", "allow-basename", "allow-is-absolute"}));
  all.push_back(manifest("core:resources", {"close"}, {"allow-close"}));
  all.push_back(manifest("core:tray", trayCommands(), allowAll(trayCommands())));
  // Only four web view commands are in the default set; the others need explicit permissions.
  all.push_back(manifest("core:webview",
                         {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
                          "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
                          "set_webview_background_color", "set_webview_focus", "set_webview_position",
                          "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_position",
                          "webview_show", "webview_size"},
                         {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
                          "allow-internal-toggle-devtools"}));
  all.push_back(windowManifest());
  // Qualified names here go through Resolver::resolve into the other manifests; "core" maps to
  // group "core", which has no commands.
  all.push_back(manifest("core", {},
                         {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
                          "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
                          "core:tray:default"}));
  // Only get_current is granted by default; registration commands need explicit permissions.
  all.push_back(manifest("deep-link", {"get_current", "is_registered", "register", "unregister"}, {"allow-get-current"}));
  all.push_back(manifest("notification", notificationCommands(), allowAll(notificationCommands())));
  // All four updater commands are in the default set.
  all.push_back(manifest("updater", {"check", "download", "download_and_install", "install"},
                         {"allow-check", "allow-download", "allow-install", "allow-download-and-install"}));
  return all;
}

}  // namespace mv
