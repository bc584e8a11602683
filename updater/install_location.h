#pragma once
// Where the running copy lives: the executable's path, captured once at process start, and the
// directory an update replaces.

#include <filesystem>

#include "base/result.h"
#include "updater/update_error.h"

namespace mv::updater {

// The reported path and each of its ancestors must not be a symbolic link (so that an update never
// replaces something the link points into); the path is then made canonical. The error is the text
// of the `Io` failure.
Result<std::filesystem::path> captureExecutablePath(const std::filesystem::path& reported);

// The running executable's path as the kernel reports it.
Result<std::filesystem::path> currentExecutablePath();

// The bundle for an executable below ".../Contents/MacOS", else the executable's own directory.
UpdateResult<std::filesystem::path> deriveInstallLocation(const std::filesystem::path& executable);

}  // namespace mv::updater
