/*
 * Pins down the shipped permission manifests and the grant table resolved from them. The manifests
 * pair an allow and a deny permission for each command and declare default sets.
 * buildShippedAccessPolicy expands those sets, starting from core's list of the other core
 * defaults, into one local entry per command for window main. Any change to the shipped manifests
 * must update the expected list, the per-manifest counts and the default orders below.
 */
#include <gtest/gtest.h>

#include <set>

#include "bridge/policy/policy_builder.h"
#include "bridge/policy/shipped_manifests.h"

namespace mv {
namespace {

// Kept in byte-wise sorted order, the order in which the grant table yields its keys in the
// comparison below, so a new command goes in its sorted place.
const std::vector<std::string> kGrantedCommands = {
    "plugin:app|bundle_type", "plugin:app|identifier", "plugin:app|name", "plugin:app|register_listener",
    "plugin:app|remove_listener", "plugin:app|shell_version", "plugin:app|version",
    "plugin:deep-link|get_current",
    "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen", "plugin:event|unlisten",
    "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|new", "plugin:image|rgba", "plugin:image|size",
    "plugin:menu|append", "plugin:menu|create_default", "plugin:menu|get", "plugin:menu|insert",
    "plugin:menu|is_checked", "plugin:menu|is_enabled", "plugin:menu|items", "plugin:menu|new", "plugin:menu|popup",
    "plugin:menu|prepend", "plugin:menu|remove", "plugin:menu|remove_at", "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu", "plugin:menu|set_as_help_menu_for_nsapp", "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:menu|set_checked", "plugin:menu|set_enabled",
    "plugin:menu|set_icon", "plugin:menu|set_text", "plugin:menu|text",
    "plugin:notification|batch", "plugin:notification|cancel", "plugin:notification|check_permissions",
    "plugin:notification|create_channel", "plugin:notification|delete_channel", "plugin:notification|get_active",
    "plugin:notification|get_pending", "plugin:notification|is_permission_granted",
    "plugin:notification|list_channels", "plugin:notification|notify", "plugin:notification|permission_state",
    "plugin:notification|register_action_types", "plugin:notification|register_listener",
    "plugin:notification|remove_active", "plugin:notification|request_permission", "plugin:notification|show",
    "plugin:path|basename", "plugin:path|dirname", "plugin:path|extname", "plugin:path|is_absolute",
    "plugin:path|join", "plugin:path|normalize", "plugin:path|resolve", "plugin:path|resolve_directory",
    "plugin:resources|close",
    "plugin:tray|get_by_id", "plugin:tray|new", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template", "plugin:tray|set_menu", "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path", "plugin:tray|set_title", "plugin:tray|set_tooltip", "plugin:tray|set_visible",
    "plugin:updater|check", "plugin:updater|download", "plugin:updater|download_and_install",
    "plugin:updater|install",
    "plugin:webview|get_all_webviews", "plugin:webview|internal_toggle_devtools", "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|available_monitors", "plugin:window|current_monitor", "plugin:window|cursor_position",
    "plugin:window|get_all_windows", "plugin:window|inner_position", "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize", "plugin:window|is_always_on_top", "plugin:window|is_closable",
    "plugin:window|is_decorated", "plugin:window|is_enabled", "plugin:window|is_focused",
    "plugin:window|is_fullscreen", "plugin:window|is_maximizable", "plugin:window|is_maximized",
    "plugin:window|is_minimizable", "plugin:window|is_minimized", "plugin:window|is_resizable",
    "plugin:window|is_visible", "plugin:window|monitor_from_point", "plugin:window|outer_position",
    "plugin:window|outer_size", "plugin:window|primary_monitor", "plugin:window|scale_factor", "plugin:window|theme",
    "plugin:window|title",
};

TEST(ShippedPolicy, GrantTableIsTheResolvedDefaultSets) {
  // Checks the list's own length, so a literal dropped or repeated by mistake is caught even if
  // the table changed the same way.
  ASSERT_EQ(kGrantedCommands.size(), 109u);
  auto policy = buildShippedAccessPolicy();
  ASSERT_TRUE(policy.ok()) << policy.error();

  std::vector<std::string> names;
  for (const auto& [name, entries] : policy->grants) {
    names.push_back(name);
    SCOPED_TRACE(name);
    // Every command has one entry: local origin, the single window glob main, no web view globs
    // and no scope.
    ASSERT_EQ(entries.size(), 1u);
    const GrantEntry& e = entries.front();
    EXPECT_TRUE(std::holds_alternative<GrantEntry::Local>(e.origin));
    ASSERT_EQ(e.windows.size(), 1u);
    EXPECT_EQ(e.windows.front().source(), "main");
    EXPECT_TRUE(e.webviews.empty());
    EXPECT_FALSE(e.scope.has_value());
  }
  EXPECT_EQ(names, kGrantedCommands);
  // The shipped data has no denials, no scopes and no application manifest, so needsCheck leaves
  // plain app commands unchecked.
  EXPECT_TRUE(policy->denials.empty());
  EXPECT_TRUE(policy->commandScopes.empty());
  EXPECT_TRUE(policy->groupScopes.empty());
  EXPECT_FALSE(policy->applicationManifest);
}

TEST(ShippedPolicy, ManifestsPairAllowAndDenyForEveryCommand) {
  // Commands counted per manifest, half its permissions; core declares none of its own.
  const std::map<std::string, std::size_t> commandCounts = {
      {"core", 0},        {"core:app", 14},     {"core:event", 4}, {"core:image", 5},     {"core:menu", 22},
      {"core:path", 8},   {"core:resources", 1}, {"core:tray", 11}, {"core:webview", 18}, {"core:window", 76},
      {"deep-link", 4},   {"notification", 16},  {"updater", 4},
  };
  const auto manifests = shippedPermissionManifests();
  std::map<std::string, std::size_t> counted;
  for (const auto& m : manifests) {
    SCOPED_TRACE(m.name);
    EXPECT_TRUE(m.sets.empty());
    std::set<std::string> allows;
    std::set<std::string> denies;
    for (const auto& p : m.permissions) {
      // An allow permission names its one command with underscores turned into hyphens, so
      // shell_version gives allow-shell-version.
      if (p.name.starts_with("allow-")) {
        ASSERT_EQ(p.allowedCommands.size(), 1u);
        EXPECT_TRUE(p.deniedCommands.empty());
        std::string hyphened = p.allowedCommands.front();
        std::replace(hyphened.begin(), hyphened.end(), '_', '-');
        EXPECT_EQ(p.name, "allow-" + hyphened);
        allows.insert(p.allowedCommands.front());
      } else {
        // Anything else must be a deny permission covering one command.
        ASSERT_TRUE(p.name.starts_with("deny-")) << p.name;
        ASSERT_EQ(p.deniedCommands.size(), 1u);
        EXPECT_TRUE(p.allowedCommands.empty());
        denies.insert(p.deniedCommands.front());
      }
    }
    // Every allowed command also has a deny, and the permissions are exactly these pairs.
    EXPECT_EQ(allows, denies);
    EXPECT_EQ(allows.size() * 2, m.permissions.size());
    counted[m.name] = allows.size();
  }
  EXPECT_EQ(counted, commandCounts);
}

TEST(ShippedPolicy, DefaultSetsKeepTheirOrder) {
  // Compared as ordered vectors, so reordering a default set fails here even if the granted
  // commands stay the same.
  std::map<std::string, std::vector<std::string>> defaults;
  for (const auto& m : shippedPermissionManifests()) defaults[m.name] = m.defaultSet;
  // core lists the other manifests' default sets by full name, while the other manifests list
  // their own permissions by bare name.
  EXPECT_EQ(defaults["core"],
            (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_EQ(defaults["core:app"],
            (std::vector<std::string>{"allow-version", "allow-name", "allow-shell-version", "allow-identifier",
                                      "allow-bundle-type", "allow-register-listener", "allow-remove-listener"}));
  EXPECT_EQ(defaults["core:path"],
            (std::vector<std::string>{"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
                                      "allow-dirname", "allow-extname", "allow-basename", "allow-is-absolute"}));
  EXPECT_EQ(defaults["core:menu"].front(), "allow-new");
  EXPECT_EQ(defaults["core:menu"].back(), "allow-set-icon");
  EXPECT_EQ(defaults["updater"],
            (std::vector<std::string>{"allow-check", "allow-download", "allow-install", "allow-download-and-install"}));
  EXPECT_EQ(defaults["deep-link"], (std::vector<std::string>{"allow-get-current"}));
  // core:window grants 26 of its 76 commands by default, and notification grants all 16 of its
  // own.
  EXPECT_EQ(defaults["core:window"].size(), 26u);
  EXPECT_EQ(defaults["notification"].size(), 16u);
}

}  // namespace
}  // namespace mv
