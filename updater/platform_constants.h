#pragma once
// Build constants that name this build's platform in endpoint templates and manifest keys.

#include <string>

namespace mv::updater {

struct PlatformConstants {
  std::string os;           // {{target}} by default; first part of the platform keys
  std::string arch;         // {{arch}}
  std::string packageKind;  // {{bundle_type}}; "unknown" adds no key of its own
};

inline PlatformConstants buildPlatform() {
#if defined(__APPLE__)
  return {"darwin", "x86_64", "app"};
#else
  return {"linux", "x86_64", "unknown"};
#endif
}

}  // namespace mv::updater
