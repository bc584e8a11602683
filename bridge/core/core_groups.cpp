/*
 * Registers the bridge's own command groups and the handlers behind them. Each value handler reads
 * its arguments through Args and returns the first failure it meets as the command's error. It
 * then acts on the shared BridgeEnv reached through call.env: the event bus, the page sink, the
 * resource handles or the channel data store. listen draws one id, evaluates a registration script
 * under it in the calling web view, and records the same id on the shell side. fetchChannelData
 * answers through its Responder itself, with raw bytes or JSON text depending on the stored body.
 */
#include "bridge/core/core_groups.h"

#include <charconv>

#include "bridge/core/args.h"
#include "bridge/core/bridge_env.h"
#include "bridge/core/events.h"
#include "bridge/core/page_scripts.h"

namespace mv::bridge {

namespace {

// Missing or mistyped "event" returns Args' own error unchanged; a name failing isValidEventName
// becomes an error on the "event" argument carrying kEventNameArgText.
Result<std::string> eventName(const Args& args) {
  auto name = args.get<std::string>("event");
  if (!name) return name;
  if (!isValidEventName(*name)) return fail(args.error("event", kEventNameArgText));
  return name;
}

// Two stages: Args reads the raw JSON, then EmitTarget::fromJson decodes it, and the decoder's
// message is wrapped as an error on the "target" argument.
Result<EmitTarget> target(const Args& args) {
  auto raw = args.get<Json>("target");
  if (!raw) return fail(std::move(raw).error());
  auto parsed = EmitTarget::fromJson(*raw);
  if (!parsed) return fail(args.error("target", parsed.error()));
  return parsed;
}

Result<Json> listen(const CommandCall& call) {
  Args args(call);
  auto event = eventName(args);
  if (!event) return fail(std::move(event).error());
  auto scope = target(args);
  if (!scope) return fail(std::move(scope).error());
  auto handler = args.get<std::uint32_t>("handler");
  if (!handler) return fail(std::move(handler).error());

  auto& events = call.env->events();
  // The id is drawn before the script is built because the page stores the listener under it, and
  // unlisten later names that same id.
  const EventId id = events.nextId();
  call.env->page().evaluateScript(call.webviewLabel, listenRegistrationScript(*event, id, *scope, *handler));
  // Recorded under the caller's web view label, so deliverToPages sends this listener's id only to
  // that web view.
  events.recordPageListener(call.webviewLabel, *event, id, std::move(*scope));
  return Json(id);
}

Result<Json> unlisten(const CommandCall& call) {
  Args args(call);
  auto event = eventName(args);
  if (!event) return fail(std::move(event).error());
  auto id = args.get<EventId>("eventId");
  if (!id) return fail(std::move(id).error());
  call.env->events().removePageListener(*event, *id);
  return Json(nullptr);
}

Result<Json> emit(const CommandCall& call) {
  Args args(call);
  auto event = eventName(args);
  if (!event) return fail(std::move(event).error());
  auto payload = args.optional<Json>("payload");
  if (!payload) return fail(std::move(payload).error());
  // An absent payload is emitted as JSON null; the status fails only when the payload cannot be
  // serialised, and then nobody receives it.
  auto status = call.env->events().emit(*event, payload->value_or(Json(nullptr)));
  if (!status) return fail(status.error());
  return Json(nullptr);
}

Result<Json> emitTo(const CommandCall& call) {
  Args args(call);
  // The target is read before the event name, so when both are bad the target error is the one
  // reported.
  auto scope = target(args);
  if (!scope) return fail(std::move(scope).error());
  auto event = eventName(args);
  if (!event) return fail(std::move(event).error());
  auto payload = args.optional<Json>("payload");
  if (!payload) return fail(std::move(payload).error());
  auto status = call.env->events().emitTo(*scope, *event, payload->value_or(Json(nullptr)));
  if (!status) return fail(status.error());
  return Json(nullptr);
}

Result<Json> closeResource(const CommandCall& call) {
  Args args(call);
  auto rid = args.get<HandleId>("rid");
  if (!rid) return fail(std::move(rid).error());
  auto closed = call.env->handles().close(call.webviewLabel, call.windowLabel, *rid);
  if (!closed) return fail(closed.error());
  return Json(nullptr);
}

void fetchChannelData(const CommandCall& call, Responder responder) {
  const std::string* header = call.headers.find(kChannelIdHeader);
  std::uint32_t id = 0;
  if (header == nullptr) {
    (void)responder.reject("missing channel id header");
    return;
  }
  // from_chars stops at the first non-digit, so "42x" leaves end short of the header's end and is
  // rejected like an empty or out-of-range value; "42" yields id 42.
  auto [end, ec] = std::from_chars(header->data(), header->data() + header->size(), id);
  if (header->empty() || ec != std::errc() || end != header->data() + header->size()) {
    (void)responder.reject("missing channel id header");
    return;
  }
  auto body = call.env->channelData()->take(id);
  if (!body) {
    (void)responder.reject("data not found");
    return;
  }
  // The stored body's flag chooses between a raw byte reply and a JSON text reply.
  if (body->raw) {
    (void)responder.resolveRaw(std::move(body->bytes));
  } else {
    (void)responder.reply(CommandReply::okText(std::move(body->json)));
  }
}

}  // namespace

CommandGroup eventCommandGroup() {
  CommandGroup group("event");
  group.async("listen", ValueHandler(listen))
      .async("unlisten", ValueHandler(unlisten))
      .async("emit", ValueHandler(emit))
      .async("emit_to", ValueHandler(emitTo))
      .pageScript(std::string(eventPageScript()));
  return group;
}

CommandGroup resourcesCommandGroup() {
  CommandGroup group("resources");
  group.sync("close", ValueHandler(closeResource));
  return group;
}

CommandGroup channelCommandGroup() {
  CommandGroup group{std::string(kChannelGroup)};
  // A plain CommandHandler rather than ValueHandler, because this command replies through the
  // responder itself with raw bytes or text.
  group.sync("fetch", CommandHandler(fetchChannelData));
  return group;
}

}  // namespace mv::bridge
