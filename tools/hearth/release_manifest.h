#pragma once
// The update service's answer for one release, in its static form (one platform key) or its dynamic
// form (top-level "url" and "signature").

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace mv::hearth {

struct ReleaseInfo {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pubDate;  // RFC 3339
  std::string url;                     // where the package will be served
  std::string signatureBase64;         // base64 of the signature file text
  std::optional<std::string> platform; // static form under this key; dynamic form without
};

nlohmann::ordered_json releaseManifest(const ReleaseInfo& info);

}  // namespace mv::hearth
