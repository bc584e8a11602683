#pragma once
// One grant (or denial) of a command: for which page origins and which window / web view labels.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "base/glob.h"
#include "base/url_pattern.h"
#include "bridge/policy/call_origin.h"

namespace mv {

struct GrantEntry {
  struct Local {};
  struct Remote {
    UrlPattern pattern;  // matched on all eight URL components
  };

  std::variant<Local, Remote> origin;
  std::vector<GlobPattern> windows;   // the caller's window label must match one of these ...
  std::vector<GlobPattern> webviews;  // ... or its web view label one of these
  std::optional<std::uint64_t> scope;  // key into the command scopes

  // Local matches local only; remote matches a remote origin whose URL the pattern accepts.
  bool matchesOrigin(const CallOrigin& caller) const;
  bool matchesLabels(std::string_view windowLabel, std::string_view webviewLabel) const;
};

}  // namespace mv
