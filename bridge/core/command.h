#pragma once
// One page call, its single reply, and the command groups that answer calls.
//
// A group registers handlers by command name. A synchronous handler runs on the thread that dispatches
// (the main thread); an asynchronous one runs as a task on the worker pool. Either way it ends by using
// its Responder exactly once.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace mv::bridge {

// Page-facing JSON keeps key order as written.
using Json = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

// The arguments of a call: a JSON value for ordinary calls, raw bytes for binary payloads.
using InvokeBody = std::variant<Json, Bytes>;

// Request headers by lower-case name (HTTP header names are case-insensitive).
class Headers {
 public:
  void set(std::string_view name, std::string value);
  const std::string* find(std::string_view name) const;
  const std::map<std::string, std::string>& all() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
};

class BridgeEnv;

struct CommandCall {
  std::string command;  // full name, "plugin:updater|check"
  std::string group;    // "updater"; empty for an application command
  std::string name;     // "check": the handler name used in argument errors
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::string url;  // calling page: the Origin header, or the posting frame's URL
  InvokeBody body = Json::object();
  Headers headers;
  std::string invokeKey;
  std::string windowLabel;
  std::string webviewLabel;
  // The bridge the call came through (handle tables, channels, events); set by the dispatcher.
  BridgeEnv* env = nullptr;
};

// Splits a full name: "plugin:" + group up to the first "|", then the command up to the next "|".
// Returns false for an application command (no "plugin:" prefix).
bool splitCommandName(std::string_view full, std::string& group, std::string& name);

struct CommandReply {
  enum class Kind { JsonText, RawBytes, Error };
  Kind kind = Kind::JsonText;
  std::string json;  // JSON text of a success or of the error value
  Bytes bytes;       // raw success body

  // A value that cannot be written as JSON (invalid UTF-8 in a string) becomes an error reply.
  static CommandReply ok(const Json& value);
  static CommandReply okText(std::string jsonText) { return {Kind::JsonText, std::move(jsonText), {}}; }
  static CommandReply okBytes(Bytes bytes) { return {Kind::RawBytes, {}, std::move(bytes)}; }
  // The usual failure: a JSON string holding the error text.
  static CommandReply error(std::string_view text);
  static CommandReply errorValue(const Json& value);
};

// Answers one call exactly once. Copies share one state, so an asynchronous handler may carry it to any
// thread. A second answer is refused (the Status says so) and never reaches the page. If every copy is
// dropped unanswered the page still gets one reply: "failed to receive message".
class Responder {
 public:
  using Sink = std::function<void(CommandReply)>;
  explicit Responder(Sink sink);

  Status reply(CommandReply reply) const;
  Status resolve(const Json& value) const { return reply(CommandReply::ok(value)); }
  Status resolveRaw(Bytes bytes) const { return reply(CommandReply::okBytes(std::move(bytes))); }
  Status reject(std::string_view text) const { return reply(CommandReply::error(text)); }
  // Ends a handler that computes a Result: the value, or its error text.
  Status finish(Result<Json> result) const;
  bool answered() const;
  // Uses up the responder without any reply (a call refused for a wrong invoke key gets none).
  void dismiss() const;

 private:
  struct State {
    std::mutex mutex;           // any thread that holds a copy
    std::optional<Sink> sink;   // empty once used
    ~State();
  };
  std::shared_ptr<State> state_;
};

using CommandHandler = std::function<void(const CommandCall& call, Responder responder)>;
// Convenience form: the returned value (or error text) is the reply.
using ValueHandler = std::function<Result<Json>(const CommandCall& call)>;

enum class Execution { MainThread, WorkerPool };

struct CommandEntry {
  Execution execution = Execution::WorkerPool;
  CommandHandler handler;
};

// A named group of commands ("updater", "event", ...), with an optional page script that every new web
// view receives at document start.
class CommandGroup {
 public:
  explicit CommandGroup(std::string name) : name_(std::move(name)) {}

  CommandGroup& sync(std::string command, CommandHandler handler);
  CommandGroup& async(std::string command, CommandHandler handler);
  CommandGroup& sync(std::string command, ValueHandler handler);
  CommandGroup& async(std::string command, ValueHandler handler);
  CommandGroup& pageScript(std::string script);

  const std::string& name() const { return name_; }
  const std::string& script() const { return pageScript_; }
  const CommandEntry* find(std::string_view command) const;

 private:
  std::string name_;
  std::string pageScript_;
  std::map<std::string, CommandEntry, std::less<>> commands_;
};

}  // namespace mv::bridge

namespace mv {

namespace bridge {
class BridgeEnv;
}

// Groups by name, in registration order. Registering a name again replaces the earlier group.
// Filled on the main thread during start-up (services lend theirs through Service::lendCommands);
// read-only afterwards, so lookups take no lock.
class CommandRegistry {
 public:
  CommandRegistry() = default;
  explicit CommandRegistry(bridge::BridgeEnv* bridge) : bridge_(bridge) {}

  void add(bridge::CommandGroup group);
  const bridge::CommandGroup* find(std::string_view name) const;
  const std::vector<bridge::CommandGroup>& groups() const { return groups_; }
  // The bridge that owns this registry (events, handle tables, channels, worker pool), for services
  // that act outside a call, e.g. emitting on a run event. Null for a free-standing registry.
  bridge::BridgeEnv* bridge() const { return bridge_; }

 private:
  bridge::BridgeEnv* bridge_ = nullptr;
  std::vector<bridge::CommandGroup> groups_;
};

}  // namespace mv
