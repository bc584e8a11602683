#include "updater/install.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "updater/archive_extract.h"

namespace mv::updater {

namespace fs = std::filesystem;

namespace {

Failure<UpdateError> ioError(std::string message) { return updateError(UpdateErrorKind::Io, std::move(message)); }

// Removes the temporary directories when the installation ends, unless a directory still holds the
// only copy of the old bundle.
struct TemporaryDirectories {
  fs::path backup;
  fs::path extract;
  bool keepBackup = false;

  ~TemporaryDirectories() {
    std::error_code ignored;
    if (!extract.empty()) fs::remove_all(extract, ignored);
    if (!backup.empty() && !keepBackup) fs::remove_all(backup, ignored);
  }
};

}  // namespace

Result<fs::path> createUniqueDirectory(const fs::path& parent, std::string_view prefix) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  if (sodium_init() < 0) return fail("the random source is not available");
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(prefix);
    for (int i = 0; i < 6; ++i) name += kChars[randombytes_uniform(sizeof(kChars) - 1)];
    const fs::path dir = parent / name;
    if (::mkdir(dir.c_str(), 0700) == 0) return dir;
    if (errno != EEXIST) return fail(std::strerror(errno));
  }
  return fail(std::strerror(EEXIST));
}

UpdateStatus install_package(const UpdateHandle& handle, std::span<const std::uint8_t> package, Elevation& elevation) {
  return installPackageAt(handle.install_location, package, elevation);
}

UpdateStatus installPackageAt(const fs::path& installLocation, std::span<const std::uint8_t> package,
                              Elevation& elevation) {
  std::error_code ec;
  // Canonical, so that the symbolic-link guard of the unpacker sees no link in the directory's own path.
  fs::path tempRoot = fs::temp_directory_path(ec);
  if (ec) return ioError(ec.message());
  tempRoot = fs::weakly_canonical(tempRoot, ec);
  if (ec) return ioError(ec.message());

  TemporaryDirectories dirs;
  auto backup = createUniqueDirectory(tempRoot, kBackupPrefix);
  if (!backup) return ioError(backup.error());
  dirs.backup = *backup;
  auto extract = createUniqueDirectory(tempRoot, kExtractPrefix);
  if (!extract) return ioError(extract.error());
  dirs.extract = *extract;

  if (auto unpacked = extractPackage(package, dirs.extract); !unpacked) return ioError(unpacked.error());

  const fs::path backupEntry = dirs.backup / "current_app";
  fs::rename(installLocation, backupEntry, ec);
  if (!ec) {
    // The old bundle now lives only in the backup directory: every failure below puts it back.
    auto restore = [&](std::string message) -> UpdateStatus {
      std::error_code back;
      fs::rename(backupEntry, installLocation, back);
      if (back) {
        dirs.keepBackup = true;
        message += "; the previous version is kept at " + backupEntry.string();
      }
      return ioError(std::move(message));
    };
    if (fs::exists(fs::symlink_status(installLocation, ec))) {
      fs::remove_all(installLocation, ec);
      if (ec) return restore(ec.message());
    }
    fs::rename(dirs.extract, installLocation, ec);
    if (ec) return restore(ec.message());
  } else if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) {
    if (!elevation.replaceAsAdministrator(dirs.extract, installLocation))
      return updateError(UpdateErrorKind::Io, kElevationFailedMessage);
  } else {
    return ioError(ec.message());
  }

  // The bundle's own time becomes the time of installation; the outcome does not matter.
  (void)runAndWait({"touch", installLocation.string()}, true);
  return {};
}

}  // namespace mv::updater
