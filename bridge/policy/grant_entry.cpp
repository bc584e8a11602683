/*
 * Checks a grant entry against a call. Local entries accept only local callers, and remote ones
 * accept a remote caller with a URL their pattern accepts. Labels pass when any web view or window
 * glob matches.
 */
#include "bridge/policy/grant_entry.h"

#include <algorithm>

namespace mv {

bool GrantEntry::matchesOrigin(const CallOrigin& caller) const {
  if (std::holds_alternative<Local>(origin)) return caller.isLocal();
  if (caller.isLocal() || !caller.url()) return false;
  return std::get<Remote>(origin).pattern.test(*caller.url());
}

bool GrantEntry::matchesLabels(std::string_view windowLabel, std::string_view webviewLabel) const {
  return std::any_of(webviews.begin(), webviews.end(), [&](const GlobPattern& p) { return p.matches(webviewLabel); }) ||
         std::any_of(windows.begin(), windows.end(), [&](const GlobPattern& p) { return p.matches(windowLabel); });
}

}  // namespace mv
