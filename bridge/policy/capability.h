#pragma once
// A capability: which windows / web views, from which page origins, get which permissions.

#include <string>
#include <vector>

namespace mv {

struct Capability {
  std::string identifier;
  std::vector<std::string> windows;   // glob patterns on window labels
  std::vector<std::string> webviews;  // glob patterns on web view labels
  // Pages served by the shell itself. Ignored when remoteUrls is not empty: a capability is either
  // for local pages or for the remote ones its URL patterns match.
  bool local = true;
  std::vector<std::string> remoteUrls;  // URL patterns
  std::vector<std::string> permissions;  // "core:default", "updater:allow-check", ...
};

// The one capability the shell ships: window "main", local pages, every default set.
Capability shippedCapability();

}  // namespace mv
