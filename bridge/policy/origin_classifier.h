#pragma once
// Classes a calling page's URL as local (served by the shell) or remote.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/url.h"
#include "bridge/policy/call_origin.h"

namespace mv {

// The shell's own scheme URL, under which it serves its documents; also the base URL, since the
// front-end source is a folder.
inline constexpr std::string_view kAppSchemeUrl = "hearth://localhost/";

class OriginClassifier {
 public:
  // `appUrl`: the shell's own scheme URL. `baseUrl`: the front-end base when the front end is a URL,
  // else the app URL. `serviceSchemes`: custom schemes registered by services.
  OriginClassifier(Url appUrl, Url baseUrl, std::vector<std::string> serviceSchemes = {});

  static Result<OriginClassifier> shipped();

  CallOrigin classify(const Url& page) const;
  // A page URL that does not parse is remote and matches no grant.
  CallOrigin classify(std::string_view pageUrl) const;

 private:
  Url appUrl_;
  Url baseUrl_;
  std::vector<std::string> serviceSchemes_;
};

}  // namespace mv
