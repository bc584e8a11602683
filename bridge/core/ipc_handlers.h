#pragma once
// The shell side of both transports: the "ipc" scheme handler and the "ipc" script message handler.
// Both run on the main thread and hand calls to dispatchCommand.

#include <functional>
#include <string>

#include "bridge/core/bridge_env.h"
#include "platform/scheme.h"
#include "platform/web_view.h"

namespace mv::bridge {

// Whether a web view with this label exists (the scheme's web view lookup).
using WebviewLookup = std::function<bool(const std::string& label)>;

// Answers of the scheme; every one carries the CORS headers.
platform::SchemeResponse schemeReplyResponse(const CommandReply& reply);
platform::SchemeResponse schemeTextResponse(int status, std::string_view text);
platform::SchemeResponse schemePreflightResponse();

void handleSchemeRequest(BridgeEnv& env, const WebviewLookup& webviewExists, platform::SchemeRequest request,
                         platform::SchemeResponder responder);

void handleScriptMessage(BridgeEnv& env, const platform::ScriptMessage& message);

}  // namespace mv::bridge
