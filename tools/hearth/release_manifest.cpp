/*
 * Builds the release JSON in insertion order: version, optional notes and pub_date, then either a
 * platforms object holding one signature and url, or top-level url and signature.
 */
#include "tools/hearth/release_manifest.h"

namespace mv::hearth {

nlohmann::ordered_json releaseManifest(const ReleaseInfo& info) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["version"] = info.version;
  if (info.notes) out["notes"] = *info.notes;
  if (info.pubDate) out["pub_date"] = *info.pubDate;
  if (info.platform) {
    out["platforms"] = nlohmann::ordered_json::object();
    out["platforms"][*info.platform] = {{"signature", info.signatureBase64}, {"url", info.url}};
  } else {
    out["url"] = info.url;
    out["signature"] = info.signatureBase64;
  }
  return out;
}

}  // namespace mv::hearth
