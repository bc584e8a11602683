/*
 * Turns the "updater" settings section into an UpdateServiceConfig, checking each field's type and
 * failing with the first problem found. Each of the three dangerous flags accepts a camel-case or
 * kebab-case key. Every endpoint must use https unless insecure transport is allowed.
 */
#include "updater/service_config.h"

#include "updater/json_describe.h"
#include "updater/update_error.h"

namespace mv::updater {
namespace {

// A boolean under its camel-case key or its kebab-case alias.
Result<bool> readFlag(const nlohmann::json& section, const char* key, const char* alias) {
  const auto a = section.find(key);
  const auto b = section.find(alias);
  // Both spellings present is an error even when their values agree.
  if (a != section.end() && b != section.end()) return fail(std::string("duplicate field `") + key + "`");
  const auto it = a != section.end() ? a : b;
  // An absent or null flag means false.
  if (it == section.end() || it->is_null()) return false;
  if (!it->is_boolean()) return fail(typeMismatch(*it, "a boolean"));
  return it->get<bool>();
}

}  // namespace

Result<UpdateServiceConfig> loadUpdateServiceConfig(const nlohmann::json& section) {
  if (!section.is_object()) return fail(typeMismatch(section, "struct UpdateServiceConfig"));
  UpdateServiceConfig config;

  // Missing or null endpoints leave the list empty, which this loader accepts.
  if (auto it = section.find("endpoints"); it != section.end() && !it->is_null()) {
    if (!it->is_array()) return fail(typeMismatch(*it, "a sequence"));
    for (const auto& entry : *it) {
      if (!entry.is_string()) return fail(typeMismatch(entry, "a string"));
      auto url = Url::parse(entry.get<std::string>());
      if (!url) return fail(std::move(url).error());
      config.endpoints.push_back(std::move(*url));
    }
  }

  const auto pubkey = section.find("pubkey");
  // Only absence fails as missing; a null pubkey fails as a type mismatch.
  if (pubkey == section.end()) return fail("missing field `pubkey`");
  if (!pubkey->is_string()) return fail(typeMismatch(*pubkey, "a string"));
  config.pubkey = pubkey->get<std::string>();

  auto insecure = readFlag(section, "dangerousInsecureTransportProtocol", "dangerous-insecure-transport-protocol");
  if (!insecure) return fail(std::move(insecure).error());
  auto invalidCerts = readFlag(section, "dangerousAcceptInvalidCerts", "dangerous-accept-invalid-certs");
  if (!invalidCerts) return fail(std::move(invalidCerts).error());
  auto invalidHostnames = readFlag(section, "dangerousAcceptInvalidHostnames", "dangerous-accept-invalid-hostnames");
  if (!invalidHostnames) return fail(std::move(invalidHostnames).error());
  config.dangerousInsecureTransportProtocol = *insecure;
  config.dangerousAcceptInvalidCerts = *invalidCerts;
  config.dangerousAcceptInvalidHostnames = *invalidHostnames;

  // The value is kept as found, null included, and never checked.
  if (auto it = section.find("windows"); it != section.end()) config.windows = *it;

  // The scheme check runs after every field is read, so type errors are reported ahead of an
  // insecure endpoint.
  if (!config.dangerousInsecureTransportProtocol) {
    for (const auto& url : config.endpoints)
      if (url.scheme() != "https") return fail(kInsecureEndpointMessage);
  }
  return config;
}

}  // namespace mv::updater
