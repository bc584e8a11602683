#pragma once
// Channels: a page callback id used as the address of a stream of messages from one native operation.
// Small messages are inlined into the evaluated script; large ones wait in the ChannelDataQueue until
// the page fetches them with "plugin:__HEARTH_CHANNEL__|fetch".

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"
#include "bridge/core/command.h"
#include "bridge/core/page_sink.h"
#include "bridge/policy/access_policy.h"

namespace mv::bridge {

inline constexpr std::string_view kChannelPrefix = "__CHANNEL__:";
using mv::kChannelFetchCommand;  // the policy never checks it
inline constexpr std::string_view kChannelGroup = "__HEARTH_CHANNEL__";
inline constexpr std::string_view kChannelIdHeader = "Hearth-Channel-Id";
// Largest JSON message inlined into script; binary messages are inlined below kInlineBytesLimit.
inline constexpr std::size_t kInlineJsonLimit = 8191;
inline constexpr std::size_t kInlineBytesLimit = 1024;

// A message body: JSON text or raw bytes.
struct ChannelBody {
  bool raw = false;
  std::string json;
  Bytes bytes;
};

// Parses "__CHANNEL__:<id>" (an optional "+" before the number is accepted).
// Errors: "invalid channel string" (no prefix), "invalid channel ID" (bad number).
Result<std::uint32_t> parseChannelId(std::string_view text);

// Pending large channel messages by data id. One per process.
// Threads: any sender thread pushes, the main thread (fetch command) takes; mutex_ guards bodies_,
// next_ is an atomic counter that starts at 0 and wraps.
class ChannelDataQueue {
 public:
  std::uint32_t push(ChannelBody body);
  std::optional<ChannelBody> take(std::uint32_t id);
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::uint32_t, ChannelBody> bodies_;
  std::atomic<std::uint32_t> next_{0};
};

// The script texts of channel delivery (also used by tests).
std::string channelInlineScript(std::uint32_t channelId, const ChannelBody& body, std::uint64_t index);
std::string channelFetchScript(std::uint32_t channelId, std::uint32_t dataId, std::uint64_t index);
std::string channelEndScript(std::uint32_t channelId, std::uint64_t messagesSent);

// The native end of one channel. Copies share one stream; when the last copy goes, the page gets the end
// message. Threads: any; mutex_ in the shared state keeps index order equal to delivery order.
class Channel {
 public:
  Channel(std::uint32_t id, std::string webviewLabel, std::shared_ptr<PageSink> page,
          std::shared_ptr<ChannelDataQueue> queue);

  std::uint32_t id() const;
  void send(ChannelBody body) const;
  void sendJson(const Json& value) const { send({false, value.dump(), {}}); }
  void sendJsonText(std::string text) const { send({false, std::move(text), {}}); }
  void sendBytes(Bytes bytes) const { send({true, {}, std::move(bytes)}); }
  // Messages sent so far (the next index).
  std::uint64_t sent() const;

 private:
  struct State {
    std::uint32_t id;
    std::string webviewLabel;
    std::shared_ptr<PageSink> page;
    std::shared_ptr<ChannelDataQueue> queue;
    std::mutex mutex;
    std::uint64_t counter = 0;  // guarded by mutex
    ~State();
  };
  std::shared_ptr<State> state_;
};

}  // namespace mv::bridge
