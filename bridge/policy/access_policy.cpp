/*
 * Applies the compiled tables to one call. authorizeCall refuses on any origin-matching denial;
 * otherwise it keeps the grants that match both origin and labels. needsCheck decides whether the
 * check applies at all.
 */
#include "bridge/policy/access_policy.h"

#include <algorithm>

namespace mv {

std::optional<std::vector<GrantEntry>> AccessPolicy::authorizeCall(std::string_view command,
                                                                   std::string_view windowLabel,
                                                                   std::string_view webviewLabel,
                                                                   const CallOrigin& origin) const {
  // A denial for the caller's origin wins over any grant, whatever the labels.
  if (auto denied = denials.find(command); denied != denials.end()) {
    if (std::any_of(denied->second.begin(), denied->second.end(),
                    [&](const GrantEntry& e) { return e.matchesOrigin(origin); }))
      return std::nullopt;
  }
  auto granted = grants.find(command);
  if (granted == grants.end()) return std::nullopt;
  std::vector<GrantEntry> kept;
  for (const auto& entry : granted->second)
    if (entry.matchesOrigin(origin) && entry.matchesLabels(windowLabel, webviewLabel)) kept.push_back(entry);
  if (kept.empty()) return std::nullopt;
  return kept;
}

bool AccessPolicy::needsCheck(std::string_view command) const {
  if (command == kChannelFetchCommand) return false;
  if (command.starts_with("plugin:")) return true;
  // Example: "greet" is checked only when applicationManifest is set, while "plugin:fs|read" is
  // checked whatever that flag holds.
  return applicationManifest;
}

std::string notAllowedMessage(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace mv
