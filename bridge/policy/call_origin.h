#pragma once
// The class of a calling page's origin: served by the shell itself (local) or from anywhere else
// (remote, keeping the page URL so remote grants can match it).

#include <optional>
#include <utility>

#include "base/url.h"

namespace mv {

class CallOrigin {
 public:
  static CallOrigin local() { return CallOrigin(true, std::nullopt); }
  // Without a URL (the page URL did not parse) the origin is remote and matches no remote grant.
  static CallOrigin remote(std::optional<Url> url) { return CallOrigin(false, std::move(url)); }

  bool isLocal() const { return local_; }
  const std::optional<Url>& url() const { return url_; }

 private:
  CallOrigin(bool local, std::optional<Url> url) : local_(local), url_(std::move(url)) {}
  bool local_;
  std::optional<Url> url_;
};

}  // namespace mv
