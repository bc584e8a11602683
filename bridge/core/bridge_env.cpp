/*
 * Builds the bridge state and fills each missing setup hook with a default: notices go to standard
 * error, tasks run inline, every thread counts as the main one, and every call is refused.
 */
#include "bridge/core/bridge_env.h"

#include <cstdio>

namespace mv::bridge {

// setup_ is declared before events_, so events_ receives the page pointer that was already moved
// in.
BridgeEnv::BridgeEnv(BridgeSetup setup) : setup_(std::move(setup)), events_(setup_.page) {
  if (!setup_.notice) {
    setup_.notice = [](std::string_view line) {
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::fputc('\n', stderr);
    };
  }
  if (!setup_.spawn) setup_.spawn = [](std::function<void()> task) { task(); };
  if (!setup_.postToMain) setup_.postToMain = [](std::function<void()> task) { task(); };
  if (!setup_.onMainThread) setup_.onMainThread = [] { return true; };
  if (!setup_.allow) setup_.allow = [](const CommandCall&) { return false; };
}

Channel BridgeEnv::channel(std::uint32_t id, std::string webviewLabel) const {
  return Channel(id, std::move(webviewLabel), setup_.page, channelData_);
}

}  // namespace mv::bridge
