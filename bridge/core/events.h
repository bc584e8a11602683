#pragma once
// Events between shell and page: listener scopes and emission targets (EmitTarget), the shell-side
// records of page and native listeners, and emission.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "bridge/core/command.h"
#include "bridge/core/page_sink.h"

namespace mv::bridge {

using EventId = std::uint32_t;

// Names of the shell's own events.
namespace shell_event {
inline constexpr std::string_view kResize = "hearth://resize";
inline constexpr std::string_view kMove = "hearth://move";
inline constexpr std::string_view kCloseRequested = "hearth://close-requested";
inline constexpr std::string_view kDestroyed = "hearth://destroyed";
inline constexpr std::string_view kFocus = "hearth://focus";
inline constexpr std::string_view kBlur = "hearth://blur";
inline constexpr std::string_view kScaleChange = "hearth://scale-change";
inline constexpr std::string_view kThemeChanged = "hearth://theme-changed";
inline constexpr std::string_view kDragEnter = "hearth://drag-enter";
inline constexpr std::string_view kDragOver = "hearth://drag-over";
inline constexpr std::string_view kDragDrop = "hearth://drag-drop";
inline constexpr std::string_view kDragLeave = "hearth://drag-leave";
inline constexpr std::string_view kWindowCreated = "hearth://window-created";
inline constexpr std::string_view kWebviewCreated = "hearth://webview-created";
}  // namespace shell_event

// The page registry and dispatcher names.
inline constexpr std::string_view kListenersObject = "__internal_unstable_listeners_object_id__";
inline constexpr std::string_view kListenersFunction = "__internal_unstable_listeners_function_id__";

// Audience of an emission and scope of a listener; JSON tagged by "kind".
struct EmitTarget {
  enum class Kind { Any, AnyLabel, App, Window, Webview, WebviewWindow };
  Kind kind = Kind::Any;
  std::string label;  // for AnyLabel, Window, Webview, WebviewWindow

  static EmitTarget any() { return {Kind::Any, {}}; }
  static EmitTarget anyLabel(std::string l) { return {Kind::AnyLabel, std::move(l)}; }
  static EmitTarget app() { return {Kind::App, {}}; }
  static EmitTarget window(std::string l) { return {Kind::Window, std::move(l)}; }
  static EmitTarget webview(std::string l) { return {Kind::Webview, std::move(l)}; }
  static EmitTarget webviewWindow(std::string l) { return {Kind::WebviewWindow, std::move(l)}; }

  // Errors are the decoder's messages.
  static Result<EmitTarget> fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const EmitTarget&) const = default;
};

// Which listener scopes an emission reaches. Scope Any always hears its event.
struct EmitFilter {
  enum class Kind { Everyone, Target, WindowLabel };
  Kind kind = Kind::Everyone;
  EmitTarget target;  // Target: AnyLabel matches by label, other kinds by equality
  std::string label;  // WindowLabel: scope Window or WebviewWindow with this label

  static EmitFilter everyone() { return {}; }
  static EmitFilter to(EmitTarget t) { return {Kind::Target, std::move(t), {}}; }
  static EmitFilter toWindow(std::string l) { return {Kind::WindowLabel, {}, std::move(l)}; }
  bool reaches(const EmitTarget& scope) const;
};

// Letters and digits in the Unicode sense, "-", "/", ":" and "_". The empty name passes.
bool isValidEventName(std::string_view name);
// "only alphanumeric, '-', '/', ':', '_' permitted for event names: {}"
std::string invalidEventNameText(std::string_view name);
// The argument detail text of the event commands.
inline constexpr std::string_view kEventNameArgText =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// The delivery script for one web view.
std::string eventDeliveryScript(std::string_view event, std::string_view payloadJson,
                                const std::vector<EventId>& ids);
// The registration script of "listen".
std::string listenRegistrationScript(std::string_view event, EventId id, const EmitTarget& target,
                                     std::uint32_t handlerId);

// One event as a native listener sees it.
struct Event {
  std::string name;
  std::string payload;  // JSON text
  EventId id = 0;
};
using NativeListener = std::function<void(const Event&)>;

// Listener records and emission. Threads: any (event commands run on workers, shell events on main).
// - pageMutex_ guards pageListeners_; held while one web view's ids are collected and its script built;
//   scripts go to PageSink, which posts them to the main thread.
// - nativeMutex_ guards nativeListeners_ (held for a lookup or change, never while a handler runs).
// - pendingMutex_ guards emitting_ and pending_: a native listen, unlisten or emission asked for while a
//   native emission runs (from a handler, or another thread) is queued and carried out, in request
//   order, by the thread running that emission right after it.
// - nextId_: one atomic counter for page and native registrations, starting at 0.
class EventBus {
 public:
  explicit EventBus(std::shared_ptr<PageSink> page) : page_(std::move(page)) {}

  // Page listeners.
  EventId nextId() { return nextId_.fetch_add(1); }
  void recordPageListener(const std::string& webviewLabel, const std::string& event, EventId id,
                          EmitTarget target);
  // Removes the id from every web view's record for the event.
  void removePageListener(const std::string& event, EventId id);
  bool hasPageListener(std::string_view event, std::string_view windowLabel) const;

  // Emission. The payload is serialised once; an unserialisable payload fails and reaches nobody.
  Status emit(std::string_view event, const Json& payload);
  Status emitTo(const EmitTarget& target, std::string_view event, const Json& payload);
  Status emitToWindow(std::string_view windowLabel, std::string_view event, const Json& payload);
  Status emitFiltered(const EmitFilter& filter, std::string_view event, const Json& payload);

  // Native listeners.
  EventId listen(std::string event, EmitTarget scope, NativeListener handler);
  void unlisten(EventId id);

 private:
  struct NativeEntry {
    EventId id;
    EmitTarget scope;
    std::shared_ptr<NativeListener> handler;
  };
  struct PendingOp {
    enum class Kind { Listen, Unlisten, Emit } kind;
    std::string event;
    EmitTarget scope;
    NativeEntry entry;
    EmitFilter filter;
    std::string payload;
  };
  void deliverToPages(const EmitFilter& filter, std::string_view event, const std::string& payload);
  void deliverToNatives(const EmitFilter& filter, const std::string& event, const std::string& payload);
  void applyNative(PendingOp op);

  std::shared_ptr<PageSink> page_;
  std::atomic<EventId> nextId_{0};

  struct PageEntry {
    EventId id;
    EmitTarget scope;
  };
  mutable std::mutex pageMutex_;
  // web view label -> event name -> listeners in registration order
  std::map<std::string, std::map<std::string, std::vector<PageEntry>, std::less<>>, std::less<>> pageListeners_;

  std::mutex nativeMutex_;
  std::map<std::string, std::vector<NativeEntry>, std::less<>> nativeListeners_;
  std::mutex pendingMutex_;
  bool emitting_ = false;
  std::vector<PendingOp> pending_;
};

}  // namespace mv::bridge
