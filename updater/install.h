#pragma once
// Installing a verified package: unpack it into a temporary directory, move the installed copy aside,
// move the new one into its place. Synchronous and blocking; never call it on the main thread.

#include <cstdint>
#include <filesystem>
#include <span>

#include "updater/elevation.h"
#include "updater/update_error.h"
#include "updater/update_handle.h"

namespace mv::updater {

inline constexpr char kBackupPrefix[] = "morvelant_current_app";
inline constexpr char kExtractPrefix[] = "morvelant_updated_app";
inline constexpr char kElevationFailedMessage[] = "Failed to move the new app into place";

// A new directory named prefix + 6 random letters or digits in `parent`.
Result<std::filesystem::path> createUniqueDirectory(const std::filesystem::path& parent, std::string_view prefix);

// Every failure is `Io`; after any failure the install location is as it was.
UpdateStatus install_package(const UpdateHandle& handle, std::span<const std::uint8_t> package, Elevation& elevation);
// The same with the handle's install location spelled out.
UpdateStatus installPackageAt(const std::filesystem::path& installLocation, std::span<const std::uint8_t> package,
                              Elevation& elevation);

}  // namespace mv::updater
