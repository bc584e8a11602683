#pragma once
// The permission manifests compiled into the shell: one per command group, plus "core", whose
// default set gathers the default sets of the core groups.

#include <vector>

#include "bridge/policy/permission_manifest.h"

namespace mv {

std::vector<PermissionManifest> shippedPermissionManifests();

}  // namespace mv
