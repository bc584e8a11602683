#include "base/url.h"

namespace mv {

Result<Url> Url::parse(std::string_view, const Url*) { return fail("invalid URL"); }

Result<Url> Url::parse(std::string_view input, std::string_view base) {
  auto b = parse(base);
  if (!b) return fail("invalid URL");
  return parse(input, &*b);
}

std::string_view Url::password() const { return {}; }
std::string_view Url::search() const { return {}; }
std::string_view Url::hash() const { return {}; }
std::string Url::origin() const { return "null"; }
std::optional<uint16_t> Url::portNumber() const { return std::nullopt; }

}  // namespace mv
