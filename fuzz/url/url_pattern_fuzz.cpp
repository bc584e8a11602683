// Compiles arbitrary pattern text (as a constructor string, with or without a base URL, or as one
// component of a dictionary, chosen by the first byte) and matches the text after a NUL byte.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/url_pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t nul = all.find('\0');
  std::string patternText(all.substr(0, nul));
  std::string input = nul == std::string_view::npos ? std::string("https://example.com/a/b?c#d")
                                                    : std::string(all.substr(nul + 1));
  static const char* const kComponents[] = {"protocol", "username", "password", "hostname",
                                            "port",     "pathname", "search",   "hash"};
  mv::Result<mv::UrlPattern> pattern = mv::fail("unset");
  mv::UrlPattern::Options options{.ignoreCase = (mode & 0x80) != 0};
  switch (mode & 0x0F) {
    case 0: pattern = mv::UrlPattern::compile(nlohmann::json(patternText), std::nullopt, options); break;
    case 1: pattern = mv::UrlPattern::compile(nlohmann::json(patternText), "https://example.com/base/", options); break;
    default: {
      nlohmann::json dict = {{kComponents[(mode & 0x0F) % 8], patternText}};
      pattern = mv::UrlPattern::compile(dict, std::nullopt, options);
      break;
    }
  }
  if (!pattern) return 0;
  (void)pattern->test(input);
  (void)pattern->exec(input, "https://example.com/");
  (void)pattern->exec(nlohmann::json{{"pathname", input}, {"hostname", input}}, std::nullopt);
  return 0;
}
