#pragma once
// Which proxy a request uses. An explicit proxy serves every scheme; otherwise the environment decides:
// "http_proxy"/"HTTP_PROXY" for http, "https_proxy"/"HTTPS_PROXY" for https, then
// "all_proxy"/"ALL_PROXY", with "no_proxy"/"NO_PROXY" naming hosts that go direct. curl reads only the
// lower-case http_proxy on its own, so the choice is made here and handed to curl explicitly.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace mv::updater {

struct ProxyChoice {
  std::string proxy;    // empty: connect directly
  std::string noProxy;  // hosts that bypass `proxy`, in curl's NO_PROXY syntax
};

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The process environment.
EnvLookup processEnvironment();

ProxyChoice chooseProxy(std::string_view scheme, const std::optional<std::string>& explicitProxy,
                        const EnvLookup& env);

// A proxy URL curl accepts: http, https, socks4, socks4a, socks5 or socks5h (a URL without a scheme
// means http). Fails with curl's wording otherwise.
Status checkProxyUrl(std::string_view proxy);

}  // namespace mv::updater
