/*
 * Collects the XDG data directories from GLib and looks for "<identifier>.desktop" in each one's
 * applications folder.
 */
#include "notification/desktop_entry.h"

#include <filesystem>
#include <system_error>

#include <glib.h>

namespace mv::notification {

std::vector<std::string> xdgDataDirs() {
  std::vector<std::string> dirs{g_get_user_data_dir()};
  for (const gchar* const* dir = g_get_system_data_dirs(); *dir != nullptr; ++dir) dirs.emplace_back(*dir);
  return dirs;
}

bool isDesktopEntryInstalled(std::string_view identifier, const std::vector<std::string>& dataDirs) {
  const std::string file = std::string(identifier) + ".desktop";
  for (const auto& dir : dataDirs) {
    // An empty entry is skipped; it would otherwise resolve to the relative path "applications".
    if (dir.empty()) continue;
    std::error_code error;
    // The error_code overload gives false for missing or unreadable paths instead of throwing, so
    // the search goes on.
    if (std::filesystem::is_regular_file(std::filesystem::path(dir) / "applications" / file, error)) return true;
  }
  return false;
}

}  // namespace mv::notification
