#pragma once
// The bridge's shared state, owned by the application object: invoke key, command groups, page access,
// channel data queue, handle tables and events. Handlers reach it through CommandCall::env.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/core/channel.h"
#include "bridge/core/command.h"
#include "bridge/core/events.h"
#include "bridge/core/handle_tables.h"
#include "bridge/core/page_sink.h"

namespace mv::bridge {

// Runs a task on the worker pool.
using TaskSpawner = std::function<void(std::function<void()>)>;
// The access policy step: true when the call (labels and page URL filled in) may run.
using AccessGate = std::function<bool(const CommandCall& call)>;

struct BridgeSetup {
  std::string invokeKey{};
  std::shared_ptr<PageSink> page{};
  TaskSpawner spawn{};
  AccessGate allow{};
  // Runs a task on the main thread (from any thread), and tells whether the caller is on it.
  std::function<void(std::function<void()>)> postToMain{};
  std::function<bool()> onMainThread{};
  // The refusal notice for a wrong invoke key (standard error by default).
  std::function<void(std::string_view line)> notice{};
};

class BridgeEnv {
 public:
  explicit BridgeEnv(BridgeSetup setup);

  const std::string& invokeKey() const { return setup_.invokeKey; }
  CommandRegistry& commands() { return commands_; }
  const CommandRegistry& commands() const { return commands_; }
  PageSink& page() { return *setup_.page; }
  const std::shared_ptr<PageSink>& pagePtr() const { return setup_.page; }
  const std::shared_ptr<ChannelDataQueue>& channelData() const { return channelData_; }
  HandleTables& handles() { return handles_; }
  EventBus& events() { return events_; }
  const BridgeSetup& setup() const { return setup_; }

  // A channel to the page of one web view.
  Channel channel(std::uint32_t id, std::string webviewLabel) const;

 private:
  BridgeSetup setup_;
  CommandRegistry commands_{this};
  std::shared_ptr<ChannelDataQueue> channelData_ = std::make_shared<ChannelDataQueue>();
  HandleTables handles_;
  EventBus events_;
};

}  // namespace mv::bridge
