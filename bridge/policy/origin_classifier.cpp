#include "bridge/policy/origin_classifier.h"

#include <algorithm>
#include <optional>

namespace mv {
namespace {

bool isDottedIpv4(std::string_view host) {
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// The host when it is a name, not an IP address; nothing when the URL has no host.
std::optional<std::string_view> domainOf(const Url& url) {
  if (!url.hasHost()) return std::nullopt;
  const auto host = url.hostname();
  if (host.starts_with('[')) return std::nullopt;
  if (url.isSpecial() && isDottedIpv4(host)) return std::nullopt;
  return host;
}

}  // namespace

OriginClassifier::OriginClassifier(Url appUrl, Url baseUrl, std::vector<std::string> serviceSchemes)
    : appUrl_(std::move(appUrl)), baseUrl_(std::move(baseUrl)), serviceSchemes_(std::move(serviceSchemes)) {}

Result<OriginClassifier> OriginClassifier::shipped() {
  auto app = Url::parse(kAppSchemeUrl);
  if (!app) return fail(std::move(app).error());
  return OriginClassifier(*app, *app);
}

CallOrigin OriginClassifier::classify(const Url& page) const {
  // The shell's own scheme and host.
  if (page.scheme() == appUrl_.scheme() && domainOf(page) == domainOf(appUrl_)) return CallOrigin::local();
  // Anything that can be written relative to the base URL.
  if (!baseUrl_.hasOpaquePath() && page.scheme() == baseUrl_.scheme() && page.hasHost() == baseUrl_.hasHost() &&
      page.hostname() == baseUrl_.hostname() && page.port() == baseUrl_.port())
    return CallOrigin::local();
  if (std::find(serviceSchemes_.begin(), serviceSchemes_.end(), page.scheme()) != serviceSchemes_.end())
    return CallOrigin::local();
  return CallOrigin::remote(page);
}

CallOrigin OriginClassifier::classify(std::string_view pageUrl) const {
  auto url = Url::parse(pageUrl);
  if (!url) return CallOrigin::remote(std::nullopt);
  return classify(*url);
}

}  // namespace mv
