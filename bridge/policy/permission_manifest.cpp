/*
 * Maps a manifest name to its command group by dropping one leading "core:" prefix.
 */
#include "bridge/policy/permission_manifest.h"

#include <string_view>

namespace mv {

std::string commandGroupOf(const std::string& manifestName) {
  constexpr std::string_view kCore = "core:";
  return manifestName.starts_with(kCore) ? manifestName.substr(kCore.size()) : manifestName;
}

}  // namespace mv
