/*
 * Implements the event bus: the JSON form of listener scopes, the rule deciding which scopes an
 * emission reaches, and the page and native deliveries. Page listeners are registered by a script
 * evaluated in the web view and mirrored in pageListeners_. Each emission serialises its payload
 * once, sends each web view a delivery script listing the listener ids it reaches, and then hands
 * a native Emit operation to applyNative. applyNative funnels native listen, unlisten and emit
 * requests through one queue drained by the thread that found it idle. So a handler may listen,
 * unlisten or emit without re-entering a running emission.
 */
#include "bridge/core/events.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace mv::bridge {

namespace {
// One row per Kind: its JSON tag and whether a "label" field goes with it; fromJson and toJson
// both read this table, so a new kind needs a row here.
struct KindName {
  EmitTarget::Kind kind;
  std::string_view name;
  bool labelled;
};
constexpr KindName kKinds[] = {
    {EmitTarget::Kind::Any, "Any", false},          {EmitTarget::Kind::AnyLabel, "AnyLabel", true},
    {EmitTarget::Kind::App, "App", false},          {EmitTarget::Kind::Window, "Window", true},
    {EmitTarget::Kind::Webview, "Webview", true},   {EmitTarget::Kind::WebviewWindow, "WebviewWindow", true},
};
// Linear search over the six rows; a Kind value not in the table falls back to the Any row.
const KindName& kindInfo(EmitTarget::Kind kind) {
  for (const auto& k : kKinds)
    if (k.kind == kind) return k;
  return kKinds[0];
}
// Scopes that carry a concrete label; an AnyLabel target matches only these, never App or Any
// scopes.
bool isLabelScope(EmitTarget::Kind k) {
  return k == EmitTarget::Kind::Window || k == EmitTarget::Kind::Webview || k == EmitTarget::Kind::WebviewWindow;
}
}  // namespace

// Example: {"kind":"Window","label":"main"} gives Window "main"; {"kind":"App","label":"x"} gives
// App with the label ignored and left empty; {"kind":"Window"} fails with "missing field `label`".
// Tags compare case-sensitively.
Result<EmitTarget> EmitTarget::fromJson(const Json& json) {
  if (!json.is_object()) return fail("invalid type: expected internally tagged enum EmitTarget");
  auto kind = json.find("kind");
  if (kind == json.end()) return fail("missing field `kind`");
  if (!kind->is_string()) return fail("invalid type: expected a string for field `kind`");
  const auto name = kind->get<std::string>();
  for (const auto& k : kKinds) {
    if (k.name != name) continue;
    EmitTarget target{k.kind, {}};
    if (k.labelled) {
      auto label = json.find("label");
      if (label == json.end()) return fail("missing field `label`");
      if (!label->is_string()) return fail("invalid type: expected a string for field `label`");
      target.label = label->get<std::string>();
    }
    return target;
  }
  return fail("unknown variant `" + name +
              "`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`");
}

// The label is written only for labelled kinds, so a target decoded by fromJson encodes back to
// the same fields.
Json EmitTarget::toJson() const {
  const auto& info = kindInfo(kind);
  Json out = Json::object();
  out["kind"] = info.name;
  if (info.labelled) out["label"] = label;
  return out;
}

// Example: toWindow("main") reaches scopes Window "main" and WebviewWindow "main" but not Webview
// "main"; to(AnyLabel "main") reaches all three; to(App) reaches only App scopes by equality, plus
// every Any scope through the first check.
bool EmitFilter::reaches(const EmitTarget& scope) const {
  if (scope.kind == EmitTarget::Kind::Any) return true;
  switch (kind) {
    case Kind::Everyone: return true;
    case Kind::WindowLabel:
      return (scope.kind == EmitTarget::Kind::Window || scope.kind == EmitTarget::Kind::WebviewWindow) &&
             scope.label == label;
    case Kind::Target:
      switch (target.kind) {
        case EmitTarget::Kind::Any: return true;
        case EmitTarget::Kind::AnyLabel: return isLabelScope(scope.kind) && scope.label == target.label;
        default: return scope == target;
      }
  }
  return false;
}

// ICU decodes one code point per step; a malformed UTF-8 sequence gives a negative value and fails
// the name. Example: "app:ready-1" passes, "a b" fails on the space. Passing names hold no quote
// or backslash, which matters because event names are spliced into single-quoted script literals.
bool isValidEventName(std::string_view name) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto length = static_cast<std::int32_t>(name.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
    if (c == '-' || c == '/' || c == ':' || c == '_') continue;
    const auto type = u_charType(c);
    const bool numeric = type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
    if (!numeric && !u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return false;
  }
  return true;
}

std::string invalidEventNameText(std::string_view name) {
  return "only alphanumeric, '-', '/', ':', '_' permitted for event names: " + std::string(name);
}

// Example: ids {3,7} give the list "[3,7]". The script calls the page's listeners function with
// {event, payload} and that list only if the function exists; payloadJson is inserted verbatim as
// a JavaScript expression.
std::string eventDeliveryScript(std::string_view event, std::string_view payloadJson,
                                const std::vector<EventId>& ids) {
  std::string list = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) list += ',';
    list += std::to_string(ids[i]);
  }
  list += ']';
  std::string out = "(function () { const fn = window['";
  out += kListenersFunction;
  out += "']; fn && fn({event: '";
  out += event;
  out += "', payload: ";
  out += payloadJson;
  out += "}, ";
  out += list;
  out += ") })()";
  return out;
}

// Creates the registry object and the per-event object on first use with defineProperty, then
// defines the listener under the id as configurable so it can be deleted again later.
std::string listenRegistrationScript(std::string_view event, EventId id, const EmitTarget& target,
                                     std::uint32_t handlerId) {
  const std::string object = "window['" + std::string(kListenersObject) + "']";
  std::string out = "(function () {\n";
  out += "  if (" + object + " === void 0) {\n";
  out += "    Object.defineProperty(window, '" + std::string(kListenersObject) +
         "', { value: Object.create(null) });\n  }\n";
  out += "  if (" + object + "['" + std::string(event) + "'] === void 0) {\n";
  out += "    Object.defineProperty(" + object + ", '" + std::string(event) +
         "', { value: Object.create(null) });\n  }\n";
  out += "  const eventListeners = " + object + "['" + std::string(event) + "'];\n";
  out += "  const listener = { target: " + target.toJson().dump() + ", handlerId: " + std::to_string(handlerId) +
         " };\n";
  out += "  Object.defineProperty(eventListeners, '" + std::to_string(id) +
         "', { value: listener, configurable: true });\n";
  out += "})()";
  return out;
}

// Listeners are appended, so each event's list stays in registration order.
void EventBus::recordPageListener(const std::string& webviewLabel, const std::string& event, EventId id,
                                  EmitTarget target) {
  std::lock_guard lock(pageMutex_);
  pageListeners_[webviewLabel][event].push_back({id, std::move(target)});
}

// The caller gives no web view label, so every web view is scanned; an event whose list becomes
// empty loses its key, while the web view's own entry stays.
void EventBus::removePageListener(const std::string& event, EventId id) {
  std::lock_guard lock(pageMutex_);
  for (auto& [label, events] : pageListeners_) {
    auto it = events.find(event);
    if (it == events.end()) continue;
    std::erase_if(it->second, [id](const PageEntry& e) { return e.id == id; });
    if (it->second.empty()) events.erase(it);
  }
}

// True when any web view holds a listener for the event scoped Window or WebviewWindow with
// exactly this label; Any-scoped listeners do not count.
bool EventBus::hasPageListener(std::string_view event, std::string_view windowLabel) const {
  std::lock_guard lock(pageMutex_);
  for (const auto& [label, events] : pageListeners_) {
    auto it = events.find(event);
    if (it == events.end()) continue;
    for (const auto& entry : it->second) {
      if ((entry.scope.kind == EmitTarget::Kind::Window || entry.scope.kind == EmitTarget::Kind::WebviewWindow) &&
          entry.scope.label == windowLabel)
        return true;
    }
  }
  return false;
}

Status EventBus::emit(std::string_view event, const Json& payload) {
  return emitFiltered(EmitFilter::everyone(), event, payload);
}

Status EventBus::emitTo(const EmitTarget& target, std::string_view event, const Json& payload) {
  // An Any target goes the everyone route, which reaches every scope.
  if (target.kind == EmitTarget::Kind::Any) return emit(event, payload);
  return emitFiltered(EmitFilter::to(target), event, payload);
}

Status EventBus::emitToWindow(std::string_view windowLabel, std::string_view event, const Json& payload) {
  return emitFiltered(EmitFilter::toWindow(std::string(windowLabel)), event, payload);
}

// Serialisation can throw, for example on a string that is not valid UTF-8; the failure is
// returned before any page or native delivery.
Status EventBus::emitFiltered(const EmitFilter& filter, std::string_view event, const Json& payload) {
  std::string text;
  try {
    text = payload.dump();
  } catch (const Json::exception& e) {
    return fail(std::string(e.what()));
  }
  deliverToPages(filter, event, text);
  deliverToNatives(filter, std::string(event), text);
  return {};
}

// The lock is held per web view only while ids are collected and the script built, and released
// before the script is handed to the page sink. A web view recording the event gets a script even
// when its id list is empty.
void EventBus::deliverToPages(const EmitFilter& filter, std::string_view event, const std::string& payload) {
  for (const auto& label : page_->webviewLabels()) {
    std::string script;
    {
      std::lock_guard lock(pageMutex_);
      auto byLabel = pageListeners_.find(label);
      if (byLabel == pageListeners_.end()) continue;
      auto byEvent = byLabel->second.find(event);
      if (byEvent == byLabel->second.end()) continue;
      std::vector<EventId> ids;
      for (const auto& entry : byEvent->second)
        if (filter.reaches(entry.scope)) ids.push_back(entry.id);
      script = eventDeliveryScript(event, payload, ids);
    }
    page_->evaluateScript(label, std::move(script));
  }
}

// The id is drawn and returned at once even when the entry is only queued behind a running
// emission. The handler sits in a shared_ptr so an emission can copy it, run it unlocked and keep
// it alive across a concurrent unlisten.
EventId EventBus::listen(std::string event, EmitTarget scope, NativeListener handler) {
  PendingOp op;
  op.kind = PendingOp::Kind::Listen;
  op.event = std::move(event);
  op.entry = {nextId(), std::move(scope), std::make_shared<NativeListener>(std::move(handler))};
  const auto id = op.entry.id;
  applyNative(std::move(op));
  return id;
}

// The id is removed from every event's list, and events left with no listeners are dropped.
void EventBus::unlisten(EventId id) {
  PendingOp op;
  op.kind = PendingOp::Kind::Unlisten;
  op.entry.id = id;
  applyNative(std::move(op));
}

void EventBus::deliverToNatives(const EmitFilter& filter, const std::string& event, const std::string& payload) {
  PendingOp op;
  op.kind = PendingOp::Kind::Emit;
  op.event = event;
  op.filter = filter;
  op.payload = payload;
  applyNative(std::move(op));
}

// Example: a handler for event A emits B; B's operation is queued, the nested call returns at
// once, and B's handlers run on this thread after A's finish. An emit from another thread likewise
// returns before its handlers run.
void EventBus::applyNative(PendingOp op) {
  {
    std::lock_guard lock(pendingMutex_);
    pending_.push_back(std::move(op));
    if (emitting_) return;  // the running emission carries it out when it ends
    emitting_ = true;
  }
  for (;;) {
    PendingOp next;
    {
      std::lock_guard lock(pendingMutex_);
      if (pending_.empty()) {
        emitting_ = false;
        return;
      }
      // Taken from the front, so queued operations run in request order.
      next = std::move(pending_.front());
      pending_.erase(pending_.begin());
    }
    switch (next.kind) {
      case PendingOp::Kind::Listen: {
        std::lock_guard lock(nativeMutex_);
        nativeListeners_[next.event].push_back(std::move(next.entry));
        break;
      }
      case PendingOp::Kind::Unlisten: {
        std::lock_guard lock(nativeMutex_);
        for (auto it = nativeListeners_.begin(); it != nativeListeners_.end();) {
          std::erase_if(it->second, [&](const NativeEntry& e) { return e.id == next.entry.id; });
          it = it->second.empty() ? nativeListeners_.erase(it) : std::next(it);
        }
        break;
      }
      case PendingOp::Kind::Emit: {
        // Matching handlers are copied under nativeMutex_ and run after it is released, so a
        // handler changing listeners does not deadlock on it.
        std::vector<std::pair<EventId, std::shared_ptr<NativeListener>>> targets;
        {
          std::lock_guard lock(nativeMutex_);
          auto it = nativeListeners_.find(next.event);
          if (it != nativeListeners_.end())
            for (const auto& e : it->second)
              if (next.filter.reaches(e.scope)) targets.emplace_back(e.id, e.handler);
        }
        // Handlers run without the record's lock; what they ask for is queued behind this emission.
        for (auto& [id, handler] : targets) (*handler)(Event{next.event, next.payload, id});
        break;
      }
    }
  }
}

}  // namespace mv::bridge
