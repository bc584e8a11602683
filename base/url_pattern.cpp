/*
 * Compiles a URL pattern into one regular expression per URL component and matches URLs against
 * them. compile turns a constructor string or a dictionary into a PatternInit, processes it and
 * fills absent components with "*". It then compiles each component, canonicalizing its literal
 * text with an encoder chosen per component. Protocol through port are compiled first, because
 * whether the protocol regex can match a special scheme decides how the pathname is parsed. test
 * and exec run each regex against the component at the same index; exec also collects named group
 * captures into JSON.
 */
#include "base/url_pattern.h"

#include "base/url_pattern_init.h"
#include "base/url_pattern_parser.h"
#include "base/url_pattern_regex.h"
#include "base/url_record.h"

namespace mv {

using namespace urlpattern;

// exec pairs groupNames[g] with capture g of regex, so both come from the same generateRegexp
// call.
struct UrlPattern::CompiledComponent {
  std::string pattern;
  PatternRegex regex;
  std::vector<std::string> groupNames;
  bool hasRegExpGroups = false;
  bool matchesEverything = false;  // the lone "*": skips the regular expression when only testing
};

namespace {

constexpr const char* kBadInput = "invalid pattern: expected a string or a dictionary";

// A hostname pattern that starts with '[', directly or after '{' or '\\', takes the IPv6 encoder,
// for example "[::1]" or "{[::1]}".
bool isIpv6HostnamePattern(std::string_view s) {
  if (s.size() < 2) return false;
  return s[0] == '[' || ((s[0] == '{' || s[0] == '\\') && s[1] == '[');
}

Result<std::shared_ptr<const UrlPattern::CompiledComponent>> compileComponent(
    std::string_view input, const EncodingCallback& encode, const ParseOptions& options) {
  // The regex source and the normalized pattern string are both generated from the same parts; a
  // parse or regex compile error fails the whole pattern.
  auto parts = parsePatternString(input, options, encode);
  if (!parts) return fail(parts.error());
  auto component = std::make_shared<UrlPattern::CompiledComponent>();
  const std::string source = generateRegexp(*parts, options, component->groupNames);
  auto regex = PatternRegex::compile(source, options.ignoreCase);
  if (!regex) return fail(regex.error());
  component->regex = std::move(*regex);
  component->pattern = generatePatternString(*parts, options);
  for (const Part& p : *parts) component->hasRegExpGroups = component->hasRegExpGroups || p.type == PartType::Regexp;
  // Only an unmodified "*" with no prefix or suffix qualifies; a modifier, prefix or suffix
  // disqualifies it.
  component->matchesEverything = parts->size() == 1 && (*parts)[0].type == PartType::FullWildcard &&
                                 (*parts)[0].modifier == Modifier::None && (*parts)[0].prefix.empty() &&
                                 (*parts)[0].suffix.empty();
  return std::shared_ptr<const UrlPattern::CompiledComponent>(std::move(component));
}

// Wraps a plain function pointer, so Step can hold either a named function or a capture-free
// lambda.
EncodingCallback callback(Result<std::string> (*f)(std::string_view)) {
  return [f](std::string_view v) { return f(v); };
}

// Uses the same component order as test(), because exec indexes components_ and kComponentNames by
// position.
std::array<std::string, UrlPattern::ComponentCount> componentsOf(const Url& url) {
  return {std::string(url.scheme()),   std::string(url.username()), std::string(url.password()),
          std::string(url.hostname()), std::string(url.port()),     std::string(url.pathname()),
          std::string(url.query()),    std::string(url.fragment())};
}

}  // namespace

UrlPattern::UrlPattern() = default;
UrlPattern::UrlPattern(UrlPattern&&) noexcept = default;
UrlPattern& UrlPattern::operator=(UrlPattern&&) noexcept = default;
UrlPattern::UrlPattern(const UrlPattern&) = default;
UrlPattern& UrlPattern::operator=(const UrlPattern&) = default;
UrlPattern::~UrlPattern() = default;

// An empty base means no base, so a relative string pattern then fails in the main overload.
Result<UrlPattern> UrlPattern::compile(std::string_view pattern, std::string_view baseUrl) {
  return compile(nlohmann::json(std::string(pattern)),
                 baseUrl.empty() ? std::nullopt : std::optional<std::string_view>(baseUrl), Options{});
}

Result<UrlPattern> UrlPattern::compile(const nlohmann::json& componentDict, std::string_view baseUrl) {
  // A non-empty base makes a dictionary fail in the main overload.
  return compile(componentDict, baseUrl.empty() ? std::nullopt : std::optional<std::string_view>(baseUrl), Options{});
}

Result<UrlPattern> UrlPattern::compile(const nlohmann::json& input, std::optional<std::string_view> baseUrl,
                                       Options options) {
  PatternInit init;
  if (input.is_string()) {
    auto parsed = parseConstructorString(input.get_ref<const std::string&>());
    if (!parsed) return fail(parsed.error());
    init = std::move(*parsed);
    // Without a base, a string pattern must name its protocol.
    if (!baseUrl && !init.has(kProtocol)) return fail("invalid pattern: a relative pattern needs a base URL");
    if (baseUrl) init.baseUrl = std::string(*baseUrl);
  } else if (input.is_object()) {
    if (baseUrl) return fail("invalid pattern: a dictionary takes no separate base URL");
    auto fromJson = initFromJson(input);
    if (!fromJson) return fail(fromJson.error());
    init = std::move(*fromJson);
  } else {
    return fail(kBadInput);
  }
  auto processed = processInit(init, InitType::Pattern);
  if (!processed) return fail(processed.error());
  auto& c = processed->components;
  // Components the input left unset match anything.
  for (auto& component : c)
    if (!component) component = "*";
  // A port pattern equal to a special scheme's default port becomes empty; for example, protocol
  // "https" with port "443" gives port "".
  const int defaultPort = url::defaultPort(*c[kProtocol]);
  if (url::isSpecialScheme(*c[kProtocol]) && defaultPort >= 0 && *c[kPort] == std::to_string(defaultPort))
    c[kPort] = "";

  UrlPattern result;
  struct Step {
    ComponentIndex index;
    Result<std::string> (*encode)(std::string_view);
    ParseOptions options;
  };
  // ignoreCase reaches only pathname, search and hash; protocol through port keep their fixed
  // options.
  ParseOptions caseOptions = kDefaultOptions;
  caseOptions.ignoreCase = options.ignoreCase;
  const bool ipv6 = isIpv6HostnamePattern(*c[kHostname]);
  const Step first[] = {
      {kProtocol, &canonicalizeProtocol, kDefaultOptions},
      {kUsername, &canonicalizeUsername, kDefaultOptions},
      {kPassword, &canonicalizePassword, kDefaultOptions},
      {kHostname, ipv6 ? &canonicalizeIpv6Hostname : &canonicalizeHostname, kHostnameOptions},
      {kPort, [](std::string_view v) { return canonicalizePort(v); }, kDefaultOptions},
  };
  for (const Step& step : first) {
    auto compiled = compileComponent(*c[step.index], callback(step.encode), step.options);
    if (!compiled) return fail(compiled.error());
    result.components_[step.index] = std::move(*compiled);
  }
  // If the compiled protocol regex matches any special scheme, as "*" does, the pathname uses
  // pathname options and the hierarchical path encoder; otherwise it is treated as an opaque path.
  bool protocolSpecial = false;
  for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"})
    protocolSpecial = protocolSpecial || result.components_[kProtocol]->regex.match(scheme, nullptr);
  ParseOptions pathOptions = protocolSpecial ? kPathnameOptions : kDefaultOptions;
  pathOptions.ignoreCase = options.ignoreCase;
  const Step rest[] = {
      {kPathname, protocolSpecial ? &canonicalizePathname : &canonicalizeOpaquePathname, pathOptions},
      {kSearch, &canonicalizeSearch, caseOptions},
      {kHash, &canonicalizeHash, caseOptions},
  };
  for (const Step& step : rest) {
    auto compiled = compileComponent(*c[step.index], callback(step.encode), step.options);
    if (!compiled) return fail(compiled.error());
    result.components_[step.index] = std::move(*compiled);
  }
  return result;
}

bool UrlPattern::matches(const std::array<std::string_view, ComponentCount>& values) const {
  for (size_t i = 0; i < ComponentCount; ++i) {
    const CompiledComponent& component = *components_[i];
    // Stops at the first component that fails; a lone "*" component skips its regex.
    if (!component.matchesEverything && !component.regex.match(values[i], nullptr)) return false;
  }
  return true;
}

bool UrlPattern::test(const Url& url) const {
  return matches({url.scheme(), url.username(), url.password(), url.hostname(), url.port(), url.pathname(),
                  url.query(), url.fragment()});
}

// An unparseable base or input gives false, not an error.
bool UrlPattern::test(std::string_view input, std::string_view baseUrl) const {
  std::optional<Url> base;
  if (!baseUrl.empty()) {
    auto parsed = Url::parse(baseUrl);
    if (!parsed) return false;
    base = std::move(*parsed);
  }
  auto url = Url::parse(input, base ? &*base : nullptr);
  return url && test(*url);
}

std::optional<nlohmann::json> UrlPattern::exec(std::string_view input, std::string_view baseUrl) const {
  return exec(nlohmann::json(std::string(input)),
              baseUrl.empty() ? std::nullopt : std::optional<std::string_view>(baseUrl));
}

std::optional<nlohmann::json> UrlPattern::exec(const nlohmann::json& input,
                                               std::optional<std::string_view> baseUrl) const {
  auto result = execChecked(input, baseUrl);
  // Input errors and non-matches both become nullopt here; execChecked keeps them apart.
  return result ? std::move(*result) : std::nullopt;
}

// Fails for malformed input: a wrong JSON type, a dictionary given with a base, or a bad
// dictionary. It returns an empty optional when the input describes no URL or does not match.
Result<std::optional<nlohmann::json>> UrlPattern::execChecked(const nlohmann::json& input,
                                                              std::optional<std::string_view> baseUrl) const {
  std::array<std::string, ComponentCount> values;
  // Echoes the arguments: the input, plus the base string when one accompanies a string input.
  nlohmann::json inputs = nlohmann::json::array({input});
  if (input.is_object()) {
    if (baseUrl) return fail("invalid pattern input: a dictionary takes no separate base URL");
    auto init = initFromJson(input);
    if (!init) return fail(init.error());
    auto processed = processInit(*init, InitType::Url);
    if (!processed) return std::optional<nlohmann::json>();
    // Unset dictionary components are matched as empty strings.
    for (size_t i = 0; i < ComponentCount; ++i) values[i] = processed->components[i].value_or("");
  } else if (input.is_string()) {
    std::optional<Url> base;
    if (baseUrl) {
      auto parsed = Url::parse(*baseUrl);
      if (!parsed) return std::optional<nlohmann::json>();
      base = std::move(*parsed);
      inputs.push_back(std::string(*baseUrl));
    }
    auto url = Url::parse(input.get_ref<const std::string&>(), base ? &*base : nullptr);
    if (!url) return std::optional<nlohmann::json>();
    values = componentsOf(*url);
  } else {
    return fail(kBadInput);
  }
  nlohmann::json result = nlohmann::json::object();
  result["inputs"] = std::move(inputs);
  std::vector<std::optional<std::string_view>> groups;
  for (size_t i = 0; i < ComponentCount; ++i) {
    const CompiledComponent& component = *components_[i];
    // Unlike matches(), every regex runs here, even for a lone "*", because the captures are
    // needed.
    if (!component.regex.match(values[i], &groups)) return std::optional<nlohmann::json>();
    nlohmann::json named = nlohmann::json::object();
    for (size_t g = 0; g < component.groupNames.size(); ++g) {
      // A group missing from the capture list, or captured as nullopt, becomes JSON null.
      const auto& value = g < groups.size() ? groups[g] : std::nullopt;
      named[component.groupNames[g]] = value ? nlohmann::json(std::string(*value)) : nlohmann::json(nullptr);
    }
    result[kComponentNames[i]] = {{"input", values[i]}, {"groups", std::move(named)}};
  }
  return std::optional<nlohmann::json>(std::move(result));
}

// Returns the normalized string regenerated from the parsed parts, not the caller's text.
const std::string& UrlPattern::pattern(Component c) const { return components_[c]->pattern; }

// True when any component contains a custom regular-expression part.
bool UrlPattern::hasRegExpGroups() const {
  for (const auto& c : components_)
    if (c->hasRegExpGroups) return true;
  return false;
}

}  // namespace mv
