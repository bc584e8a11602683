#pragma once
// Path algebra for the page's path commands: "/"-separated paths as text, never touching the disk.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace mv::bridge {

// "." segments dropped, ".." taken back against the segment before it (at the root it stays at the
// root; a relative path keeps the ".." it cannot take back), repeated and trailing "/" dropped. An
// empty relative result is ".".
std::string normalizePath(std::string_view path);
// Each path appended with "/"; an absolute one starts the result afresh. Not normalised.
std::string joinPaths(const std::vector<std::string>& paths);
bool isAbsolutePath(std::string_view path);
// The path without its last segment; "path does not have a parent" for "/" and "".
Result<std::string> parentOf(std::string_view path);
// The last segment's extension after its last "." (a leading dot does not count);
// "path does not have an extension" when there is none.
Result<std::string> extensionOf(std::string_view path);
// The last segment, without `ext` at its end when given; "path does not have a basename" when the
// last segment is empty or "..".
Result<std::string> baseNameOf(std::string_view path, const std::optional<std::string>& ext);

// What the base directory numbers stand for.
struct BaseDirectories {
  std::string home;
  std::string tempDir;
  std::string resourceDir;
  std::string identifier;
};
// The directory for one base directory number; "unknown path" for any other number or one that
// cannot be determined.
Result<std::string> baseDirectory(std::int64_t number, const BaseDirectories& dirs);

}  // namespace mv::bridge
