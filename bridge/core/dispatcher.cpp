#include "bridge/core/dispatcher.h"

#include "bridge/core/channel.h"
#include "bridge/policy/access_policy.h"

namespace mv::bridge {

namespace {

// A handler that throws must not take the process down: its responder, dropped unanswered, tells the
// page the call failed.
void runHandler(BridgeEnv& env, const CommandHandler& handler, const CommandCall& call, Responder responder) {
  try {
    handler(call, std::move(responder));
  } catch (const std::exception& e) {
    env.setup().notice("command " + call.command + " failed: " + e.what());
  }
}

}  // namespace

void dispatchCommand(BridgeEnv& env, CommandCall call, Responder responder) {
  if (call.invokeKey != env.invokeKey()) {
    responder.dismiss();
    env.setup().notice("IPC call refused: the invoke key does not match this process's key");
    return;
  }
  call.env = &env;
  const bool isGroupCommand = splitCommandName(call.command, call.group, call.name);

  // No application manifest: only group commands are checked, and the channel fetch never is.
  if (isGroupCommand && call.command != kChannelFetchCommand && !env.setup().allow(call)) {
    (void)responder.reject(notAllowedMessage(call.command));
    return;
  }
  if (!isGroupCommand) {
    (void)responder.reject("Command " + call.command + " not found");
    return;
  }
  const CommandGroup* group = env.commands().find(call.group);
  const CommandEntry* entry = group ? group->find(call.name) : nullptr;
  if (entry == nullptr) {
    (void)responder.reject("Command " + call.name + " not found");
    return;
  }
  if (entry->execution == Execution::MainThread) {
    runHandler(env, entry->handler, call, std::move(responder));
    return;
  }
  env.setup().spawn([&env, handler = entry->handler, call = std::move(call), responder = std::move(responder)]() {
    runHandler(env, handler, call, responder);
  });
}

}  // namespace mv::bridge
