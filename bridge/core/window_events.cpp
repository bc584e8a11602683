/*
 * Maps each platform window event to one shell event on the event bus. emitWindowEvent visits the
 * event variant: created events go through emit with no target, and window happenings go to the
 * window's own label. File-drag events go to any target with that label. Close requests return
 * success with nothing emitted; closeRequested handles them by checking for page listeners before
 * emitting.
 */
#include "bridge/core/window_events.h"

#include <cmath>
#include <type_traits>
#include <vector>

#include <unicode/utf8.h>

namespace mv::bridge {

namespace {

// The value depends on the type, so the static_assert below fires only when an unhandled
// alternative is instantiated.
template <class>
inline constexpr bool kAlwaysFalse = false;

Json sizeJson(const platform::PhysicalSize& size) { return {{"width", size.width}, {"height", size.height}}; }

// Points truncated to whole numbers, written with a fractional part (120.0).
Json positionJson(const platform::LogicalPosition& p) {
  // std::trunc keeps a double, so 120.7 becomes 120.0 and -3.5 becomes -3.0.
  return {{"x", std::trunc(p.x)}, {"y", std::trunc(p.y)}};
}

bool validUtf8(const std::string& text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    // ICU's U8_NEXT advances i and sets c negative on an ill-formed sequence.
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

Result<Json> pathsJson(const std::vector<std::string>& paths) {
  Json out = Json::array();
  for (const auto& p : paths) {
    // One bad path fails the whole list, so no drag event is emitted for it.
    if (!validUtf8(p)) return fail("path contains invalid UTF-8 characters");
    out.push_back(p);
  }
  return out;
}

}  // namespace

Status emitWindowEvent(EventBus& events, const std::string& label, const platform::WindowEvent& event) {
  namespace ev = shell_event;
  return std::visit(
      [&](const auto& e) -> Status {
        using T = std::decay_t<decltype(e)>;
        // Both created events carry only the label as their payload.
        if constexpr (std::is_same_v<T, platform::WindowCreated>) {
          return events.emit(ev::kWindowCreated, Json{{"label", label}});
        } else if constexpr (std::is_same_v<T, platform::WebViewCreated>) {
          return events.emit(ev::kWebviewCreated, Json{{"label", label}});
        } else if constexpr (std::is_same_v<T, platform::WindowResized>) {
          return events.emitToWindow(label, ev::kResize, sizeJson(e.size));
        } else if constexpr (std::is_same_v<T, platform::WindowMoved>) {
          // Unlike the drag positions, the move position is emitted untruncated.
          return events.emitToWindow(label, ev::kMove, Json{{"x", e.position.x}, {"y", e.position.y}});
        } else if constexpr (std::is_same_v<T, platform::WindowFocused>) {
          return events.emitToWindow(label, ev::kFocus, nullptr);
        } else if constexpr (std::is_same_v<T, platform::WindowBlurred>) {
          return events.emitToWindow(label, ev::kBlur, nullptr);
        } else if constexpr (std::is_same_v<T, platform::WindowScaleChanged>) {
          return events.emitToWindow(label, ev::kScaleChange,
                                     Json{{"scaleFactor", e.scaleFactor}, {"size", sizeJson(e.size)}});
        } else if constexpr (std::is_same_v<T, platform::WindowThemeChanged>) {
          return events.emitToWindow(label, ev::kThemeChanged, e.theme == platform::Theme::Dark ? "dark" : "light");
        } else if constexpr (std::is_same_v<T, platform::FileDragEnter> || std::is_same_v<T, platform::FileDragDrop>) {
          auto paths = pathsJson(e.paths);
          if (!paths) return fail(paths.error());
          // Enter and drop share one payload shape and differ only in the event name.
          const auto name = std::is_same_v<T, platform::FileDragEnter> ? ev::kDragEnter : ev::kDragDrop;
          return events.emitTo(EmitTarget::anyLabel(label), name,
                               Json{{"paths", std::move(*paths)}, {"position", positionJson(e.position)}});
        } else if constexpr (std::is_same_v<T, platform::FileDragOver>) {
          return events.emitTo(EmitTarget::anyLabel(label), ev::kDragOver, Json{{"position", positionJson(e.position)}});
        } else if constexpr (std::is_same_v<T, platform::FileDragLeave>) {
          return events.emitTo(EmitTarget::anyLabel(label), ev::kDragLeave, nullptr);
        } else if constexpr (std::is_same_v<T, platform::WindowCloseRequested>) {
          return {};
        } else if constexpr (std::is_same_v<T, platform::WindowDestroyed>) {
          return events.emitToWindow(label, ev::kDestroyed, nullptr);
        } else {
          static_assert(kAlwaysFalse<T>, "a window event without a shell event");
        }
      },
      event);
}

bool closeRequested(EventBus& events, const std::string& label) {
  // The listener check comes before the emit, so the veto reflects listeners registered at that
  // moment; the emit's status is discarded.
  const bool veto = events.hasPageListener(shell_event::kCloseRequested, label);
  (void)events.emitToWindow(label, shell_event::kCloseRequested, nullptr);
  return veto;
}

}  // namespace mv::bridge
