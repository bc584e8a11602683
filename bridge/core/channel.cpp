/*
 * Implements delivery over channels. parseChannelId reads the id a page passes as an argument.
 * Channel::send numbers each message and then either evaluates an inline callback script, or parks
 * the body in the shared ChannelDataQueue and evaluates a script that fetches it by data id. When
 * the last Channel copy goes, the State destructor sends the end message with the count sent.
 */
#include "bridge/core/channel.h"

#include <charconv>

#include "bridge/core/reply_script.h"

namespace mv::bridge {

Result<std::uint32_t> parseChannelId(std::string_view text) {
  if (!text.starts_with(kChannelPrefix)) return fail("invalid channel string");
  auto digits = text.substr(kChannelPrefix.size());
  // from_chars rejects a leading "+", so it is skipped here: "__CHANNEL__:+7" gives 7.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::uint32_t id = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // Empty digits, a value past u32, a "-" sign, or trailing text such as "7x" all give "invalid
  // channel ID".
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
    return fail("invalid channel ID");
  return id;
}

std::uint32_t ChannelDataQueue::push(ChannelBody body) {
  // The atomic hands out distinct ids without holding the lock.
  auto id = next_.fetch_add(1);
  std::lock_guard lock(mutex_);
  bodies_[id] = std::move(body);
  return id;
}

std::optional<ChannelBody> ChannelDataQueue::take(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  // extract removes the entry, so each body is taken at most once, and a second fetch of the same
  // id gets nullopt.
  auto node = bodies_.extract(id);
  if (node.empty()) return std::nullopt;
  return std::move(node.mapped());
}

std::size_t ChannelDataQueue::size() const {
  std::lock_guard lock(mutex_);
  return bodies_.size();
}

std::string channelInlineScript(std::uint32_t channelId, const ChannelBody& body, std::uint64_t index) {
  std::string data;
  if (body.raw) {
    // The bytes are written as a JSON number array and rebuilt into an ArrayBuffer on the page.
    data = "{ message: new Uint8Array(" + bytesAsJsonArray(body.bytes) + ").buffer, index: " +
           std::to_string(index) + " }";
  } else {
    // body.json is spliced into the script as written, so it must already be a JSON value.
    data = "{ message: " + body.json + ", index: " + std::to_string(index) + " }";
  }
  return runCallbackScript(channelId, data);
}

std::string channelFetchScript(std::uint32_t channelId, std::uint32_t dataId, std::uint64_t index) {
  // The page invokes the fetch command with the data id in the channel header, then passes the
  // response to the same callback with the original index.
  return "window.__HEARTH__.invoke('" + std::string(kChannelFetchCommand) + "', null, { headers: { '" +
         std::string(kChannelIdHeader) + "': '" + std::to_string(dataId) +
         "' } }).then((response) => window.__HEARTH__.runCallback(" + std::to_string(channelId) +
         ", { message: response, index: " + std::to_string(index) + " })).catch(console.error)";
}

std::string channelEndScript(std::uint32_t channelId, std::uint64_t messagesSent) {
  return runCallbackScript(channelId, "{ end: true, index: " + std::to_string(messagesSent) + " }");
}

Channel::Channel(std::uint32_t id, std::string webviewLabel, std::shared_ptr<PageSink> page,
                 std::shared_ptr<ChannelDataQueue> queue)
    : state_(std::make_shared<State>()) {
  state_->id = id;
  state_->webviewLabel = std::move(webviewLabel);
  state_->page = std::move(page);
  state_->queue = std::move(queue);
}

std::uint32_t Channel::id() const { return state_->id; }

std::uint64_t Channel::sent() const {
  std::lock_guard lock(state_->mutex);
  return state_->counter;
}

void Channel::send(ChannelBody body) const {
  auto& s = *state_;
  // Held across the hand-over so that indexes reach the page in order.
  std::lock_guard lock(s.mutex);
  // The first message gets index 0, and after the post-increment counter equals the number of
  // messages sent, which sent() and the end message report.
  auto index = s.counter++;
  // The limits differ: JSON is inlined up to 8191 characters inclusive, but bytes only below 1024,
  // so exactly 1024 bytes go through the queue.
  bool inlined = body.raw ? body.bytes.size() < kInlineBytesLimit : body.json.size() <= kInlineJsonLimit;
  if (inlined) {
    s.page->evaluateScript(s.webviewLabel, channelInlineScript(s.id, body, index));
  } else {
    auto dataId = s.queue->push(std::move(body));
    s.page->evaluateScript(s.webviewLabel, channelFetchScript(s.id, dataId, index));
  }
}

Channel::State::~State() {
  // No other copy exists once State is destroyed, so counter is read here without the mutex.
  if (page) page->evaluateScript(webviewLabel, channelEndScript(id, counter));
}

}  // namespace mv::bridge
