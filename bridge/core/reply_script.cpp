/*
 * Builds the script text that carries one reply into the page. replyScript picks the callback or
 * error id by reply kind and shapes the data as inline JSON, a JSON.parse call, or a number array.
 */
#include "bridge/core/reply_script.h"

namespace mv::bridge {

std::string runCallbackScript(std::uint32_t id, std::string_view data) {
  std::string out = "window.__HEARTH__.runCallback(";
  out += std::to_string(id);
  out += ", ";
  out += data;
  out += ')';
  return out;
}

std::string bytesAsJsonArray(const Bytes& bytes) {
  std::string out;
  // Up to three digits and a comma per byte, plus the brackets; {0,255} gives "[0,255]".
  out.reserve(bytes.size() * 4 + 2);
  out += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(bytes[i]);
  }
  out += ']';
  return out;
}

std::string jsonAsScriptValue(std::string_view json) {
  // Example: a 20000-character object is wrapped; one of exactly 10240 characters, or any text not
  // starting with "{" or "[", is inlined.
  if (json.size() <= kJsonParseThreshold || !(json.front() == '{' || json.front() == '[')) return std::string(json);
  // The wrapped form may not reach 2^30 - 2 characters; past that the literal is used.
  constexpr std::size_t kMaxWrapped = (std::size_t{1} << 30) - 2;
  std::string out = "JSON.parse('";
  out.reserve(json.size() + json.size() / 8 + 16);
  for (char c : json) {
    if (c == '\\' || c == '\'') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";  // whitespace between JSON tokens; a raw line break would end the string literal
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
    // Checked per character so an oversized result is abandoned early and the plain literal
    // returned.
    if (out.size() + 2 >= kMaxWrapped) return std::string(json);
  }
  out += "')";
  if (out.size() >= kMaxWrapped) return std::string(json);
  return out;
}

std::string replyScript(const CommandReply& reply, std::uint32_t callback, std::uint32_t error) {
  switch (reply.kind) {
    case CommandReply::Kind::JsonText: return runCallbackScript(callback, jsonAsScriptValue(reply.json));
    case CommandReply::Kind::RawBytes: return runCallbackScript(callback, bytesAsJsonArray(reply.bytes));
    // Error text is inlined as it stands, never wrapped in JSON.parse.
    case CommandReply::Kind::Error: return runCallbackScript(error, reply.json);
  }
  // Reached only for a kind value outside the enumerators.
  return runCallbackScript(error, "\"unknown reply kind\"");
}

}  // namespace mv::bridge
