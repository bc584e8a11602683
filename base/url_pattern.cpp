#include "base/url_pattern.h"

namespace mv {

struct UrlPattern::CompiledComponent {
  std::string pattern;
};

UrlPattern::UrlPattern() = default;
UrlPattern::UrlPattern(UrlPattern&&) noexcept = default;
UrlPattern& UrlPattern::operator=(UrlPattern&&) noexcept = default;
UrlPattern::UrlPattern(const UrlPattern&) = default;
UrlPattern& UrlPattern::operator=(const UrlPattern&) = default;
UrlPattern::~UrlPattern() = default;

Result<UrlPattern> UrlPattern::compile(std::string_view, std::string_view) { return fail("invalid pattern"); }
Result<UrlPattern> UrlPattern::compile(const nlohmann::json&, std::string_view) { return fail("invalid pattern"); }
Result<UrlPattern> UrlPattern::compile(const nlohmann::json&, std::optional<std::string_view>, Options) {
  return fail("invalid pattern");
}
bool UrlPattern::test(const Url&) const { return false; }
bool UrlPattern::test(std::string_view, std::string_view) const { return false; }
std::optional<nlohmann::json> UrlPattern::exec(std::string_view, std::string_view) const { return std::nullopt; }
std::optional<nlohmann::json> UrlPattern::exec(const nlohmann::json&, std::optional<std::string_view>) const {
  return std::nullopt;
}
const std::string& UrlPattern::pattern(Component c) const { return components_[c]->pattern; }
bool UrlPattern::hasRegExpGroups() const { return false; }
std::optional<nlohmann::json> UrlPattern::match(const std::array<std::string, ComponentCount>&, nlohmann::json) const {
  return std::nullopt;
}

}  // namespace mv
