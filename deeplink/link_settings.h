#pragma once
// The deep-link service's block of the embedded configuration, read once at start-up. Only the desktop
// schemes matter on this platform, and only when the app is packaged; the rest is accepted and kept.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace mv::deeplink {

// A host for verified web links on mobile systems.
struct AssociatedHost {
  std::vector<std::string> scheme{"https", "http"};
  std::string host;
  std::vector<std::string> path;
  std::vector<std::string> pathPattern;
  std::vector<std::string> pathPrefix;
  std::vector<std::string> pathSuffix;
  std::optional<bool> appLink;

  bool operator==(const AssociatedHost&) const = default;
};

// One desktop protocol declaration.
struct ProtocolEntry {
  enum class Role { Editor, Viewer, Shell, QLGenerator, None };

  std::vector<std::string> schemes;
  std::vector<std::string> domains;
  std::optional<std::string> name;
  std::optional<Role> role;

  bool operator==(const ProtocolEntry&) const = default;
};

struct LinkSettings {
  std::vector<AssociatedHost> mobile;
  // Written as one entry or a list of them; kept as a list.
  std::optional<std::vector<ProtocolEntry>> desktop;

  bool operator==(const LinkSettings&) const = default;
};

// Null (the key is absent from the plugin settings) gives no settings. Accepts the object form and the
// two-element array form [mobile, desktop]. Keys other than "mobile" and "desktop" are ignored.
Result<std::optional<LinkSettings>> parseLinkSettings(const nlohmann::ordered_json& value);

// "host `{}` cannot start with a scheme, please remove the `{}://` prefix"
std::string hostWithSchemeText(const std::string& host, const std::string& scheme);

}  // namespace mv::deeplink
