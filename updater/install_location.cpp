/*
 * Finds where the running copy lives. currentExecutablePath reads the kernel's link for the
 * process and hands it to captureExecutablePath. That function rejects a symbolic link anywhere
 * along the path and then canonicalises the path. deriveInstallLocation turns the resulting
 * executable path into the directory an update replaces.
 */
#include "updater/install_location.h"

#include <system_error>

namespace mv::updater {

namespace fs = std::filesystem;

Result<fs::path> captureExecutablePath(const fs::path& reported) {
  for (fs::path p = reported; !p.empty(); p = p.parent_path()) {
    std::error_code ec;
    const auto status = fs::symlink_status(p, ec);
    // A component whose metadata cannot be read is passed over.
    if (!ec && fs::is_symlink(status))
      return fail("the executable's path " + reported.string() + " contains a symbolic link (" + p.string() + ")");
    // The walk covers the full path and each ancestor, so "/a/b" checks "/a/b", "/a" and "/". It
    // ends at the root, where parent_path returns the path itself, or at an empty path when the
    // input is relative.
    if (p == p.parent_path()) break;
  }
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(reported, ec);
  // If canonicalisation fails, the reported path is returned unchanged rather than as a failure.
  return ec ? reported : canonical;
}

Result<fs::path> currentExecutablePath() {
  std::error_code ec;
  fs::path reported = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(ec.message());
  return captureExecutablePath(reported);
}

UpdateResult<fs::path> deriveInstallLocation(const fs::path& executable) {
  const fs::path dir = executable.parent_path();
  if (dir.empty()) return updateError(UpdateErrorKind::InstallLocationUndetermined, kInstallLocationMessage);
  // A directory containing "Contents/MacOS" anywhere climbs two more levels. For
  // "/Apps/X.app/Contents/MacOS/x", dir is ".../Contents/MacOS", contents is ".../Contents" and
  // bundle is "/Apps/X.app".
  if (dir.string().find("Contents/MacOS") == std::string::npos) return dir;
  const fs::path contents = dir.parent_path();
  if (contents.empty() || contents == dir)
    return updateError(UpdateErrorKind::InstallLocationUndetermined, kInstallLocationMessage);
  const fs::path bundle = contents.parent_path();
  if (bundle.empty() || bundle == contents)
    return updateError(UpdateErrorKind::InstallLocationUndetermined, kInstallLocationMessage);
  return bundle;
}

}  // namespace mv::updater
