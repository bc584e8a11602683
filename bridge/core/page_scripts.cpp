/*
 * Serves the page scripts linked into the binary as byte arrays with explicit sizes, viewing them
 * as text without copying. Only the transport script is copied, so the invoke key can be written
 * into it.
 */
#include "bridge/core/page_scripts.h"

#include <cstddef>

#include "bridge/core/command.h"

namespace mv::embedded {
extern const unsigned char bridge_transport_js[];
extern const std::size_t bridge_transport_js_size;
extern const unsigned char bridge_core_js[];
extern const std::size_t bridge_core_js_size;
extern const unsigned char bridge_events_js[];
extern const std::size_t bridge_events_js_size;
}  // namespace mv::embedded

namespace mv::bridge {

namespace {
std::string_view view(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}
constexpr std::string_view kKeyPlaceholder = "__HEARTH_INVOKE_KEY_LITERAL__";
}  // namespace

std::string transportScript(std::string_view invokeKey) {
  std::string script(view(embedded::bridge_transport_js, embedded::bridge_transport_js_size));
  auto at = script.find(kKeyPlaceholder);
  // Only the first placeholder is replaced, by the key dumped as a JSON string, so quotes or
  // backslashes in it are escaped. Without a placeholder the script is returned unchanged.
  if (at != std::string::npos) script.replace(at, kKeyPlaceholder.size(), Json(invokeKey).dump());
  return script;
}

std::string_view bridgeCoreScript() { return view(embedded::bridge_core_js, embedded::bridge_core_js_size); }

std::string_view eventPageScript() { return view(embedded::bridge_events_js, embedded::bridge_events_js_size); }

}  // namespace mv::bridge
