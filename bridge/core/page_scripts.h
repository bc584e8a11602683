#pragma once
// The bridge's page scripts (bridge/js), embedded at build time.

#include <string>
#include <string_view>

namespace mv::bridge {

// Injection entry 2: the command transport, with the invoke key written in as a string literal.
std::string transportScript(std::string_view invokeKey);
// Injection entry 4: the core API and the event dispatcher.
std::string_view bridgeCoreScript();
// The event group's page script (injection entry 5): the listener-removal object.
std::string_view eventPageScript();

}  // namespace mv::bridge
