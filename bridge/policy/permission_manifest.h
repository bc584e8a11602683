#pragma once
// Permission manifests: what each command group lets a capability grant or deny. A permission is
// named from outside as manifest + ":" + permission ("core:path:default", "updater:allow-check").

#include <string>
#include <vector>

namespace mv {

// Commands are the group's own names, with underscores ("set_title").
struct Permission {
  std::string name;  // "allow-set-title"
  std::vector<std::string> allowedCommands;
  std::vector<std::string> deniedCommands;
};

// A named list of permission names: plain names refer to the same manifest, names with a colon to
// another one ("core:path:default").
struct PermissionSet {
  std::string name;
  std::vector<std::string> permissions;
};

struct PermissionManifest {
  std::string name;                 // "core:window", "deep-link", "core"
  std::vector<std::string> defaultSet;  // the set called "default", in order
  std::vector<Permission> permissions;
  std::vector<PermissionSet> sets;  // named sets besides the default
};

// The command group a manifest's commands belong to: "core:window" -> "window", "updater" -> "updater".
std::string commandGroupOf(const std::string& manifestName);

}  // namespace mv
