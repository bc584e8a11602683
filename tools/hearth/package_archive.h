#pragma once
// The update package: a gzip-compressed tar whose members all lie under one top-level directory named
// after the app directory.

#include <filesystem>

#include "base/result.h"

namespace mv::hearth {

// Members in sorted order, so the same directory always gives the same member list. Regular files,
// directories and symbolic links only.
Status writePackage(const std::filesystem::path& appDir, const std::filesystem::path& out);

}  // namespace mv::hearth
