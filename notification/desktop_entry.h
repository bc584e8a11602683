#pragma once
// Whether the app's desktop entry is installed where the desktop looks for it: "<identifier>.desktop"
// in the applications folder of one of the XDG data directories.

#include <string>
#include <string_view>
#include <vector>

namespace mv::notification {

// The user's data directory first, then the system's, as the XDG base directory rules give them.
std::vector<std::string> xdgDataDirs();

bool isDesktopEntryInstalled(std::string_view identifier, const std::vector<std::string>& dataDirs);

}  // namespace mv::notification
