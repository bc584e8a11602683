// Parses arbitrary input, optionally against a base (input and base separated by a NUL byte), and
// checks that a parsed URL's href parses back to itself.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t nul = all.find('\0');
  std::string_view input = all.substr(0, nul);
  std::optional<mv::Url> base;
  if (nul != std::string_view::npos) {
    auto parsed = mv::Url::parse(all.substr(nul + 1));
    if (parsed) base = *parsed;
  }
  auto url = mv::Url::parse(input, base ? &*base : nullptr);
  if (!url) return 0;
  auto again = mv::Url::parse(url->href());
  if (!again || again->href() != url->href()) std::abort();
  // Every getter must stay inside the serialized string.
  (void)url->origin();
  (void)url->portNumber();
  size_t total = url->protocol().size() + url->username().size() + url->password().size() + url->host().size() +
                 url->pathname().size() + url->search().size() + url->hash().size();
  if (total > url->href().size() + 8) std::abort();
  return 0;
}
