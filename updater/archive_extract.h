#pragma once
// Unpacking an update package (gzip-compressed tar, one top-level directory) into a directory: the
// first path component of every member is dropped, so the top-level directory's content lands in
// `destination` whatever it was called.

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/result.h"

namespace mv::updater {

// Refuses any member that would land outside `destination`: a ".." component, or a path through a
// symbolic link unpacked before it. Modes are limited to 0777; files keep their modification times;
// owners and extended attributes are not restored. The error is the archive reader's message or the
// reason a member was refused. `destination` must exist and be canonical.
Status extractPackage(std::span<const std::uint8_t> package, const std::filesystem::path& destination);

}  // namespace mv::updater
