/*
 * Builds the dispatch access gate: commands the policy does not check pass, and others need the
 * policy to authorize the classified page origin.
 */
#include "bridge/core/access_gate.h"

namespace mv::bridge {

AccessGate makeAccessGate(std::shared_ptr<const GuardedAccessPolicy> policy, OriginClassifier classifier) {
  return [policy = std::move(policy), classifier = std::move(classifier)](const CommandCall& call) {
    if (!policy->needsCheck(call.command)) return true;
    // Only whether authorization succeeded matters here; the value it returns is dropped.
    return policy->authorizeCall(call.command, call.windowLabel, call.webviewLabel, classifier.classify(call.url))
        .has_value();
  };
}

}  // namespace mv::bridge
