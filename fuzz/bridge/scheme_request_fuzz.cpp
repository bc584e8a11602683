// The "ipc" scheme's request reader. Input: the URL on the first line, then "Name: value" header
// lines up to an empty line, then the body.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge/core/ipc_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  mv::platform::SchemeRequest request;
  request.webViewLabel = "main";
  request.method = "POST";
  auto line = [&input]() {
    auto end = input.find('\n');
    auto out = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    return out;
  };
  request.url = std::string(line());
  while (!input.empty()) {
    auto header = line();
    if (header.empty()) break;
    auto colon = header.find(':');
    if (colon == std::string_view::npos) continue;
    auto value = header.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    request.headers.emplace_back(std::string(header.substr(0, colon)), std::string(value));
  }
  request.body.assign(input.begin(), input.end());
  auto call = mv::bridge::readSchemeRequest(request);
  if (call) {
    std::string group, name;
    (void)mv::bridge::splitCommandName(call->command, group, name);
  }
  return 0;
}
