#pragma once
// Script texts that hand a reply to the page's callback registry.

#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/core/command.h"

namespace mv::bridge {

// JSON text larger than this that starts with "{" or "[" is handed to JSON.parse instead of inlined.
inline constexpr std::size_t kJsonParseThreshold = 10240;

// "window.__HEARTH__.runCallback(<id>, <data>)"
std::string runCallbackScript(std::uint32_t id, std::string_view data);
// Bytes as a JSON array of numbers: "[0,1,2]".
std::string bytesAsJsonArray(const Bytes& bytes);
// The JSON text as script: literal, or JSON.parse('...') for large objects and arrays.
std::string jsonAsScriptValue(std::string_view jsonText);
// The script that delivers one reply of the message transport to the callback or error id.
std::string replyScript(const CommandReply& reply, std::uint32_t callback, std::uint32_t error);

}  // namespace mv::bridge
