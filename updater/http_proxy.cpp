/*
 * Chooses the proxy for a request from an explicit setting or from the environment, and checks
 * that a proxy URL's scheme is one curl supports. chooseProxy returns an empty choice, meaning a
 * direct connection, when nothing applies.
 */
#include "updater/http_proxy.h"

#include <array>
#include <cctype>
#include <cstdlib>

namespace mv::updater {
namespace {

// The lower-case name is tried first. A variable that is set but empty counts as unset, so an
// empty http_proxy falls through to HTTP_PROXY.
std::optional<std::string> firstSet(const EnvLookup& env, const char* lower, const char* upper) {
  for (const char* name : {lower, upper}) {
    if (auto value = env(name); value && !value->empty()) return value;
  }
  return std::nullopt;
}

}  // namespace

EnvLookup processEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

ProxyChoice chooseProxy(std::string_view scheme, const std::optional<std::string>& explicitProxy,
                        const EnvLookup& env) {
  // An explicit proxy, even an empty string, overrides every variable, no_proxy included.
  if (explicitProxy) return {*explicitProxy, {}};
  std::optional<std::string> proxy;
  if (scheme == "http") proxy = firstSet(env, "http_proxy", "HTTP_PROXY");
  else if (scheme == "https") proxy = firstSet(env, "https_proxy", "HTTPS_PROXY");
  if (!proxy) proxy = firstSet(env, "all_proxy", "ALL_PROXY");
  if (!proxy) return {};
  return {*proxy, firstSet(env, "no_proxy", "NO_PROXY").value_or("")};
}

Status checkProxyUrl(std::string_view proxy) {
  const auto sep = proxy.find("://");
  if (sep == std::string_view::npos) return {};
  std::string scheme(proxy.substr(0, sep));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static constexpr std::array<std::string_view, 6> kSupported = {"http",   "https",   "socks4",
                                                                   "socks4a", "socks5", "socks5h"};
  for (auto s : kSupported)
    if (scheme == s) return {};
  return fail("Unsupported proxy scheme for '" + std::string(proxy) + "'");
}

}  // namespace mv::updater
