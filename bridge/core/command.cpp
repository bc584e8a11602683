/*
 * Implements call plumbing: case-insensitive headers, reply building, command-name splitting, the
 * one-shot Responder, command groups and the registry. Each Responder copy shares a State that
 * holds the sink. The first reply swaps the sink out under the mutex and calls it outside the
 * lock, and if no copy ever replies, the State destructor sends a fallback error.
 */
#include "bridge/core/command.h"

#include <algorithm>
#include <cctype>

namespace mv::bridge {

namespace {
std::string lower(std::string_view text) {
  std::string out(text);
  // The unsigned char parameter keeps tolower defined for bytes above 127.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}
}  // namespace

// Names are stored lower-cased, so "Content-Type" and "content-type" share one slot, and a later
// set replaces the value.
void Headers::set(std::string_view name, std::string value) { values_[lower(name)] = std::move(value); }

const std::string* Headers::find(std::string_view name) const {
  auto it = values_.find(lower(name));
  return it == values_.end() ? nullptr : &it->second;
}

CommandReply CommandReply::ok(const Json& value) {
  try {
    // dump throws on invalid UTF-8 under its default strict handler, and that throw becomes an
    // error reply.
    return {Kind::JsonText, value.dump(), {}};
  } catch (const Json::exception& e) {
    return error(e.what());
  }
}

CommandReply CommandReply::error(std::string_view text) {
  // The text is encoded as a JSON string, so "boom" gives "\"boom\"", and the replace handler
  // keeps this dump from throwing on invalid UTF-8.
  return {Kind::Error, Json(text).dump(-1, ' ', false, Json::error_handler_t::replace), {}};
}

CommandReply CommandReply::errorValue(const Json& value) {
  return {Kind::Error, value.dump(-1, ' ', false, Json::error_handler_t::replace), {}};
}

bool splitCommandName(std::string_view full, std::string& group, std::string& name) {
  constexpr std::string_view prefix = "plugin:";
  // For an application command, name holds the whole text and group is empty.
  if (!full.starts_with(prefix)) {
    group.clear();
    name = std::string(full);
    return false;
  }
  auto rest = full.substr(prefix.size());
  auto bar = rest.find('|');
  // "plugin:updater" with no bar gives group "updater" and an empty name.
  if (bar == std::string_view::npos) {
    group = std::string(rest);
    name.clear();
    return true;
  }
  group = std::string(rest.substr(0, bar));
  auto after = rest.substr(bar + 1);
  // Anything after a second bar is dropped: "plugin:a|b|c" gives group "a" and name "b".
  name = std::string(after.substr(0, after.find('|')));
  return true;
}

Responder::Responder(Sink sink) : state_(std::make_shared<State>()) { state_->sink = std::move(sink); }

Responder::State::~State() {
  // Every copy is gone without an answer: the page must still hear back once.
  if (sink) (*sink)(CommandReply::error("failed to receive message"));
}

Status Responder::reply(CommandReply reply) const {
  std::optional<Sink> sink;
  {
    std::lock_guard lock(state_->mutex);
    // A second reply is refused here, before the sink is touched.
    if (!state_->sink) return fail("the command already replied");
    sink.swap(state_->sink);
  }
  (*sink)(std::move(reply));
  return {};
}

Status Responder::finish(Result<Json> result) const {
  if (result) return resolve(*result);
  return reject(result.error());
}

void Responder::dismiss() const {
  std::lock_guard lock(state_->mutex);
  // Clearing the sink also stops the destructor fallback, so the page gets no reply at all.
  state_->sink.reset();
}

bool Responder::answered() const {
  std::lock_guard lock(state_->mutex);
  return !state_->sink.has_value();
}

namespace {
CommandHandler fromValueHandler(ValueHandler handler) {
  return [handler = std::move(handler)](const CommandCall& call, Responder responder) {
    (void)responder.finish(handler(call));
  };
}
}  // namespace

CommandGroup& CommandGroup::sync(std::string command, CommandHandler handler) {
  // Registering a command name again replaces its earlier entry.
  commands_[std::move(command)] = {Execution::MainThread, std::move(handler)};
  return *this;
}
CommandGroup& CommandGroup::async(std::string command, CommandHandler handler) {
  commands_[std::move(command)] = {Execution::WorkerPool, std::move(handler)};
  return *this;
}
CommandGroup& CommandGroup::sync(std::string command, ValueHandler handler) {
  return sync(std::move(command), fromValueHandler(std::move(handler)));
}
CommandGroup& CommandGroup::async(std::string command, ValueHandler handler) {
  return async(std::move(command), fromValueHandler(std::move(handler)));
}
CommandGroup& CommandGroup::pageScript(std::string script) {
  pageScript_ = std::move(script);
  return *this;
}

const CommandEntry* CommandGroup::find(std::string_view command) const {
  auto it = commands_.find(command);
  return it == commands_.end() ? nullptr : &it->second;
}

}  // namespace mv::bridge

namespace mv {

void CommandRegistry::add(bridge::CommandGroup group) {
  // Erasing first and then appending moves a replaced group to the end of the registration order.
  std::erase_if(groups_, [&](const bridge::CommandGroup& g) { return g.name() == group.name(); });
  groups_.push_back(std::move(group));
}

const bridge::CommandGroup* CommandRegistry::find(std::string_view name) const {
  for (const auto& g : groups_)
    if (g.name() == name) return &g;
  return nullptr;
}

}  // namespace mv
