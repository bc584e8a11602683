#pragma once
// The access policy step of dispatch: origin classing of the page URL, then authorizeCall.

#include <memory>

#include "bridge/core/bridge_env.h"
#include "bridge/policy/access_policy.h"
#include "bridge/policy/origin_classifier.h"

namespace mv::bridge {

// Calls that the policy does not check (application commands, the channel fetch) pass.
AccessGate makeAccessGate(std::shared_ptr<const GuardedAccessPolicy> policy, OriginClassifier classifier);

}  // namespace mv::bridge
