// The installed desktop entry is what makes the system hand "morvelant:" links to the app.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(DesktopEntryInstall, EntryAndIconsLandWhereTheDesktopLooks) {
  char pattern[] = "/tmp/mv-desktop-install-XXXXXX";
  const fs::path prefix = mkdtemp(pattern);
  const std::string command = "cmake --install \"" MORVELANT_BINARY_DIR "\" --component desktop-integration --prefix \"" +
                              prefix.string() + "\" > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);

  const fs::path entry = prefix / "share/applications/com.morvelant.desktop.desktop";
  ASSERT_TRUE(fs::is_regular_file(entry));
  // GIO accepts an entry only when its program is on the PATH, as it would be once installed.
  fs::create_directories(prefix / "bin");
  fs::copy_file("/bin/true", prefix / "bin/morvelant");
  setenv("PATH", ((prefix / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
  ASSERT_NE(info, nullptr) << "the entry does not parse as a desktop entry";
  EXPECT_STREQ(g_app_info_get_name(G_APP_INFO(info)), "Morvelant");
  EXPECT_TRUE(g_app_info_supports_uris(G_APP_INFO(info))) << "Exec must take the URL (%u)";
  const char* const* types = g_app_info_get_supported_types(G_APP_INFO(info));
  ASSERT_NE(types, nullptr);
  bool handlesScheme = false;
  for (; *types != nullptr; ++types) handlesScheme |= std::string(*types) == "x-scheme-handler/morvelant";
  EXPECT_TRUE(handlesScheme);
  g_object_unref(info);

  for (const char* size : {"32x32", "128x128", "128x128@2"})
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/icons/hicolor" / size / "apps/com.morvelant.desktop.png")) << size;
  fs::remove_all(prefix);
}

}  // namespace
