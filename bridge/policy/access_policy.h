#pragma once
// The compiled access policy and its decision rule. The decision reads only the tables: one lookup by
// exact command name in each, then a scan of that command's few entries. Patterns are compiled when
// the policy is built, never per call.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/policy/call_origin.h"
#include "bridge/policy/grant_entry.h"
#include "bridge/policy/permission_manifest.h"

namespace mv {

// The bridge's own channel-fetch command, which is never checked.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__HEARTH_CHANNEL__|fetch";

// Full command name -> its entries, in the order the capabilities produced them.
using GrantTable = std::map<std::string, std::vector<GrantEntry>, std::less<>>;

struct ScopeLists {
  std::vector<nlohmann::json> allowed;
  std::vector<nlohmann::json> denied;
};

struct AccessPolicy {
  GrantTable grants;
  GrantTable denials;
  std::map<std::uint64_t, ScopeLists> commandScopes;
  std::map<std::string, ScopeLists, std::less<>> groupScopes;
  std::map<std::string, PermissionManifest, std::less<>> manifests;  // kept so capabilities could be added
  bool applicationManifest = false;  // whether the application itself declares commands

  // The matching grants in table order, or nothing when the call is refused. Never looks at arguments.
  std::optional<std::vector<GrantEntry>> authorizeCall(std::string_view command, std::string_view windowLabel,
                                                       std::string_view webviewLabel, const CallOrigin& origin) const;

  // Group commands ("plugin:...") are checked, except the channel fetch; application commands only
  // when the application declares its own.
  bool needsCheck(std::string_view command) const;
};

// The page's rejection text for a refused call.
std::string notAllowedMessage(std::string_view command);

// The policy as the application object holds it. One mutex guards it; it is held only for the
// decision, which calls nothing that could take it again, and released before the command's handler
// runs. The policy never changes after construction.
class GuardedAccessPolicy {
 public:
  explicit GuardedAccessPolicy(AccessPolicy policy) : policy_(std::move(policy)) {}

  std::optional<std::vector<GrantEntry>> authorizeCall(std::string_view command, std::string_view windowLabel,
                                                       std::string_view webviewLabel, const CallOrigin& origin) const {
    std::lock_guard lock(mutex_);
    return policy_.authorizeCall(command, windowLabel, webviewLabel, origin);
  }
  bool needsCheck(std::string_view command) const {
    std::lock_guard lock(mutex_);
    return policy_.needsCheck(command);
  }

 private:
  mutable std::mutex mutex_;  // guards policy_
  AccessPolicy policy_;
};

}  // namespace mv
