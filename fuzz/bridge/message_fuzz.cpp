// The message transport's parser: any text posted to the "ipc" script message handler.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge/core/ipc_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto call = mv::bridge::parseMessage(text, "hearth://localhost/");
  if (call) {
    std::string group, name;
    (void)mv::bridge::splitCommandName(call->command, group, name);
    (void)mv::bridge::CommandReply::ok(std::get<mv::bridge::Json>(call->body));
  }
  return 0;
}
