#pragma once
// dispatchCommand: checks one call and routes it to its handler; the responder gets exactly one reply,
// except for a call with a wrong invoke key, which is dropped after one notice line.

#include "bridge/core/bridge_env.h"
#include "bridge/core/command.h"

namespace mv::bridge {

// Runs on the thread that received the call (the main thread). `call.windowLabel` and
// `call.webviewLabel` name the calling web view.
void dispatchCommand(BridgeEnv& env, CommandCall call, Responder responder);

}  // namespace mv::bridge
