/*
 * Turns call bodies into named, typed arguments with page-facing error texts. lookup finds the raw
 * value under a key, the header's get and optional templates decode it through decodeJson, and
 * channel turns a "__CHANNEL__:<id>" string into a Channel bound to the calling web view through
 * the call's bridge.
 */
#include "bridge/core/args.h"

#include "bridge/core/bridge_env.h"

namespace mv::bridge {

std::string describeJson(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    // For example, a JSON true is described as "boolean `true`".
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    // dump keeps the quotes, so the string x is described as `string "x"`.
    case Json::value_t::string: return "string " + value.dump();
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::binary: return "byte array";
    // A discarded value falls through to "unknown value".
    case Json::value_t::discarded: break;
  }
  return "unknown value";
}

namespace detail {
std::string typeError(const Json& value, std::string_view expected) {
  return "invalid type: " + describeJson(value) + ", expected " + std::string(expected);
}
}  // namespace detail

std::string Args::error(std::string_view key, std::string_view detail) const {
  return "invalid args `" + std::string(key) + "` for command `" + call_.name + "`: " + std::string(detail);
}

Result<const Json*> Args::lookup(std::string_view key) const {
  // A bytes body has no keys, so every key lookup fails here instead of reporting the key as
  // missing.
  if (std::holds_alternative<Bytes>(call_.body))
    return fail(error(key, "command " + call_.name + " expected a value for key " + std::string(key) +
                               " but the IPC call used a bytes payload"));
  const auto& json = std::get<Json>(call_.body);
  // A body that is not an object reports every key as absent, so get gives the missing-key error
  // and optional gives nullopt.
  if (!json.is_object()) return static_cast<const Json*>(nullptr);
  auto it = json.find(key);
  return it == json.end() ? nullptr : &*it;
}

Result<Channel> Args::channel(std::string_view key) const {
  // get<Json> lets a null value through, which then fails the string check below as "invalid
  // channel value `null`".
  auto raw = get<Json>(key);
  if (!raw) return fail(std::move(raw).error());
  if (!raw->is_string())
    return fail(error(key, "invalid channel value `" + raw->dump() +
                               "`, expected a string in the `__CHANNEL__:ID` format"));
  auto id = parseChannelId(raw->get<std::string>());
  if (!id) return fail(error(key, id.error()));
  // A Channel needs the bridge's page and data queue, and without env there are none to bind.
  if (call_.env == nullptr) return fail(error(key, "no bridge for the channel"));
  return call_.env->channel(*id, call_.webviewLabel);
}

}  // namespace mv::bridge
