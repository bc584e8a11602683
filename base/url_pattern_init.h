#pragma once
// The component dictionary of URL patterns (URLPatternInit): parsing a constructor string into one,
// processing one against its base URL, and the canonicalization of each component.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace mv::urlpattern {

enum ComponentIndex { kProtocol, kUsername, kPassword, kHostname, kPort, kPathname, kSearch, kHash, kComponentCount };
inline constexpr std::array<const char*, kComponentCount> kComponentNames = {
    "protocol", "username", "password", "hostname", "port", "pathname", "search", "hash"};

struct PatternInit {
  std::array<std::optional<std::string>, kComponentCount> components;
  std::optional<std::string> baseUrl;
  bool has(int c) const { return components[static_cast<size_t>(c)].has_value(); }
};

enum class InitType { Pattern, Url };

// A dictionary with string members only; anything else fails.
Result<PatternInit> initFromJson(const nlohmann::json& dict);

Result<PatternInit> parseConstructorString(std::string_view input);

// For InitType::Url every component starts as "" (a URL to match); for Pattern they start absent.
Result<PatternInit> processInit(const PatternInit& init, InitType type);

Result<std::string> canonicalizeProtocol(std::string_view value);
Result<std::string> canonicalizeUsername(std::string_view value);
Result<std::string> canonicalizePassword(std::string_view value);
Result<std::string> canonicalizeHostname(std::string_view value);
Result<std::string> canonicalizeIpv6Hostname(std::string_view value);
Result<std::string> canonicalizePort(std::string_view value, std::optional<std::string_view> protocol = std::nullopt);
Result<std::string> canonicalizePathname(std::string_view value);
Result<std::string> canonicalizeOpaquePathname(std::string_view value);
Result<std::string> canonicalizeSearch(std::string_view value);
Result<std::string> canonicalizeHash(std::string_view value);

}  // namespace mv::urlpattern
