#pragma once
// Reading page calls off the two transports: a request on the "ipc" scheme, or a string posted to the
// "ipc" script message handler. Both only parse; they never dispatch.

#include <string>
#include <string_view>

#include "base/result.h"
#include "bridge/core/command.h"
#include "platform/scheme.h"

namespace mv::bridge {

inline constexpr std::string_view kCallbackHeader = "Hearth-Callback";
inline constexpr std::string_view kErrorHeader = "Hearth-Error";
inline constexpr std::string_view kInvokeKeyHeader = "Hearth-Invoke-Key";
inline constexpr std::string_view kResponseHeader = "Hearth-Response";
inline constexpr std::string_view kInvokeKeyField = "__HEARTH_INVOKE_KEY__";

// nlohmann's exception text without its "[json.exception.x.n] " tag.
std::string jsonErrorText(const std::exception& e);

// The call carried by a POST on the "ipc" scheme. The error is the text of the 500 answer.
// Fills command, callback, error, url (the Origin), body, headers and invoke key.
Result<CommandCall> readSchemeRequest(const platform::SchemeRequest& request);

// The call carried by a posted message. The error is the parser's message.
Result<CommandCall> parseMessage(std::string_view text, std::string_view frameUrl);

}  // namespace mv::bridge
