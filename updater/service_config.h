#pragma once
// UpdateServiceConfig: the "updater" section of the plugin settings, read once when the service is
// registered. A rejected section stops the start-up.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "base/url.h"

namespace mv::updater {

struct UpdateServiceConfig {
  std::vector<Url> endpoints;  // parsed and normalised; tried in this order
  std::string pubkey;          // base64 text of a minisign public key file
  bool dangerousInsecureTransportProtocol = false;
  bool dangerousAcceptInvalidCerts = false;
  bool dangerousAcceptInvalidHostnames = false;
  // Options of the Windows installer; kept as read and never used on this platform.
  std::optional<nlohmann::json> windows;
};

// The error is the page-facing text, for example "missing field `pubkey`".
Result<UpdateServiceConfig> loadUpdateServiceConfig(const nlohmann::json& section);

}  // namespace mv::updater
