#pragma once
// Resolves capabilities through the permission manifests into the grant and deny tables. Runs once,
// when the configuration is built; any unknown permission or bad pattern fails the whole build.

#include <vector>

#include "base/result.h"
#include "bridge/policy/access_policy.h"
#include "bridge/policy/capability.h"
#include "bridge/policy/permission_manifest.h"

namespace mv {

Result<AccessPolicy> buildAccessPolicy(std::vector<PermissionManifest> manifests,
                                       const std::vector<Capability>& capabilities);

// The shipped manifests and capability.
Result<AccessPolicy> buildShippedAccessPolicy();

}  // namespace mv
