#pragma once
// URL patterns after the URL Pattern Standard: a pattern has eight components (protocol, username,
// password, hostname, port, pathname, search, hash), each compiled once into a regular expression.
// Matching never recompiles. See url_pattern_regex.h for what the regular-expression engine cannot do.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "base/url.h"

namespace mv {

class UrlPattern {
 public:
  struct Options {
    bool ignoreCase = false;
  };
  enum Component { Protocol, Username, Password, Hostname, Port, Pathname, Search, Hash, ComponentCount };

  // From a pattern string such as "https://*.example.com/:path*", relative to `baseUrl` if given.
  static Result<UrlPattern> compile(std::string_view pattern, std::string_view baseUrl = {});
  // Plain string arguments choose the pattern-string form (a JSON value would also accept them).
  static Result<UrlPattern> compile(const char* pattern, std::string_view baseUrl = {}) {
    return compile(std::string_view(pattern), baseUrl);
  }
  static Result<UrlPattern> compile(const std::string& pattern, std::string_view baseUrl = {}) {
    return compile(std::string_view(pattern), baseUrl);
  }
  // From a component dictionary {"protocol": ..., "hostname": ..., "baseURL": ...}.
  static Result<UrlPattern> compile(const nlohmann::json& componentDict, std::string_view baseUrl = {});
  // The general form: a string or a dictionary, an optional base URL, options.
  static Result<UrlPattern> compile(const nlohmann::json& input, std::optional<std::string_view> baseUrl,
                                    Options options);

  // In the string_view forms an empty baseUrl means "no base URL".
  bool test(const Url& url) const;
  bool test(std::string_view input, std::string_view baseUrl = {}) const;
  // URLPatternResult-shaped: {"inputs": [...], "protocol": {"input": ..., "groups": {...}}, ...}.
  std::optional<nlohmann::json> exec(std::string_view input, std::string_view baseUrl = {}) const;
  std::optional<nlohmann::json> exec(const char* input, std::string_view baseUrl = {}) const {
    return exec(std::string_view(input), baseUrl);
  }
  std::optional<nlohmann::json> exec(const std::string& input, std::string_view baseUrl = {}) const {
    return exec(std::string_view(input), baseUrl);
  }
  // The general form: input is a URL string or a dictionary of components.
  std::optional<nlohmann::json> exec(const nlohmann::json& input, std::optional<std::string_view> baseUrl) const;
  // As exec, but a call the standard refuses (a dictionary together with a base URL, an input that is
  // neither string nor dictionary) is a failure rather than no match.
  Result<std::optional<nlohmann::json>> execChecked(const nlohmann::json& input,
                                                    std::optional<std::string_view> baseUrl) const;

  // The normalised pattern string of one component ("*" where the pattern left it open).
  const std::string& pattern(Component c) const;
  bool hasRegExpGroups() const;

  struct CompiledComponent;  // defined in url_pattern.cpp

  UrlPattern(UrlPattern&&) noexcept;
  UrlPattern& operator=(UrlPattern&&) noexcept;
  UrlPattern(const UrlPattern&);
  UrlPattern& operator=(const UrlPattern&);
  ~UrlPattern();

 private:
  UrlPattern();
  bool matches(const std::array<std::string_view, ComponentCount>& values) const;

  std::array<std::shared_ptr<const CompiledComponent>, ComponentCount> components_;
};

}  // namespace mv
