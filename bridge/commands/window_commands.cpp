/*
 * Builds the "window" command group. WindowCommands holds the WindowAccess and turns small lambdas
 * into ValueHandlers. onTarget resolves the `label` window, or the caller's, and rejects one that
 * is missing or no longer alive. getter, action, setter and the switch helpers add answer encoding
 * and `value` decoding on top of onTarget. windowCommandGroup registers every handler through
 * `add`, which runs the whole handler on the main thread via MainThreadLine, label lookup
 * included. One shared WindowCommands is kept alive by each registered wrapper, which is what lets
 * the handlers capture it by reference.
 */
#include "bridge/commands/window_commands.h"

#include <array>
#include <utility>

#include "bridge/commands/geometry_args.h"
#include "bridge/commands/image_commands.h"
#include "bridge/core/args.h"
#include "bridge/core/bridge_env.h"

namespace mv::bridge {

namespace {

using platform::Window;
using platform::WindowSwitch;

// Drag regions: a left press on an element carrying the attribute (other than "false") moves the
// window; a double press toggles maximisation.
constexpr std::string_view kDragRegionScript = R"JS((function () {
  const attribute = 'data-hearth-drag-region';
  document.addEventListener('mousedown', (event) => {
    const target = event.target;
    if (event.button !== 0 || !(target instanceof Element) || !target.hasAttribute(attribute)) return;
    if (target.getAttribute(attribute) === 'false' || (event.detail !== 1 && event.detail !== 2)) return;
    event.preventDefault();
    event.stopPropagation();
    const command = event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging';
    window.__HEARTH__.invoke('plugin:window|' + command);
  });
})();)JS";

// The handlers below run on the main thread (see windowCommandGroup).
class WindowCommands {
 public:
  explicit WindowCommands(WindowAccess access) : access_(std::move(access)) {}

  // The `label` window, or the calling one when the label is absent or empty.
  Result<Window*> target(const CommandCall& call) const {
    auto label = Args(call).optional<std::string>("label");
    if (!label) return fail(std::move(label).error());
    // An absent or empty label falls back to the label of the window that made the call.
    const std::string& name = (*label && !(*label)->empty()) ? **label : call.windowLabel;
    Window* window = access_.find(name);
    // A window that is still registered but no longer alive is reported the same way as an unknown
    // one.
    if (window == nullptr || !window->alive()) return fail("window not found");
    return window;
  }

  // The label is resolved before anything else; then work(window, call).
  template <class F>
  ValueHandler onTarget(F work) const {
    // Captures `this`, so the WindowCommands must outlive the handler. In this file the shared_ptr
    // held by each wrapper made in windowCommandGroup keeps it alive.
    return [this, work](const CommandCall& call) -> Result<Json> {
      auto window = target(call);
      if (!window) return fail(std::move(window).error());
      return work(**window, call);
    };
  }

  template <class F>
  ValueHandler getter(F read) const {
    // Whatever `read` returns is converted straight to Json, so getters can answer a bool, a
    // number, a string or a prebuilt Json value.
    return onTarget([read](Window& w, const CommandCall&) -> Result<Json> { return Json(read(w)); });
  }

  template <class F>
  ValueHandler action(F act) const {
    return onTarget([act](Window& w, const CommandCall&) -> Result<Json> {
      act(w);
      return Json(nullptr);
    });
  }

  // A setter of `value`, decoded as T.
  template <class T, class F>
  ValueHandler setter(F apply) const {
    return onTarget([apply](Window& w, const CommandCall& call) -> Result<Json> {
      Args args(call);
      auto value = args.get<T>("value");
      if (!value) return fail(std::move(value).error());
      // An `apply` that returns Status can reject a value it has decoded, and its error becomes
      // the command's failure. An `apply` returning anything else is treated as always succeeding.
      if constexpr (std::is_same_v<std::invoke_result_t<F, Window&, T&, const Args&>, Status>) {
        auto status = apply(w, *value, args);
        if (!status) return fail(std::move(status).error());
      } else {
        apply(w, *value, args);
      }
      return Json(nullptr);
    });
  }

  ValueHandler switchSetter(WindowSwitch which) const {
    return setter<bool>([which](Window& w, bool on, const Args&) { w.setSwitch(which, on); });
  }

  ValueHandler switchGetter(WindowSwitch which) const {
    return getter([which](Window& w) { return w.switchState(which); });
  }

  platform::Application& platform() const { return access_.platform(); }
  const WindowAccess& access() const { return access_; }

 private:
  WindowAccess access_;
};

Json optionalMonitor(const std::optional<platform::Monitor>& monitor) {
  return monitor ? monitorJson(*monitor) : Json(nullptr);
}

Json allMonitors(const platform::Application& platform) {
  Json list = Json::array();
  for (const auto& monitor : platform.monitors()) list.push_back(monitorJson(monitor));
  return list;
}

// The monitor whose area holds the physical point.
std::optional<platform::Monitor> monitorAt(const platform::Application& platform, double x, double y) {
  for (const auto& m : platform.monitors()) {
    // The rectangle is half-open, so a point on the right or bottom edge belongs to the
    // neighbouring monitor. For a 1920×1080 monitor at 0,0, x = 1920 is outside it. The first
    // match in the platform's order wins.
    if (x >= m.position.x && y >= m.position.y && x < m.position.x + static_cast<double>(m.size.width) &&
        y < m.position.y + static_cast<double>(m.size.height)) {
      return m;
    }
  }
  return std::nullopt;
}

void toggleMaximize(Window& w) { w.isMaximized() ? w.unmaximize() : w.maximize(); }

void centre(Window& w) {
  auto monitor = w.currentMonitor();
  // With no current monitor the window is left where it is.
  if (!monitor) return;
  const auto& area = monitor->workArea;
  const auto size = w.outerSize();
  const auto spare = [](std::uint32_t room, std::uint32_t taken) {
    // The subtraction is signed, so a window larger than the work area gets a negative offset and
    // overhangs both sides equally. For a 1920-wide area at x = 0 and a 2000-wide window, x
    // becomes -40.
    return (static_cast<std::int32_t>(room) - static_cast<std::int32_t>(taken)) / 2;
  };
  w.setOuterPosition({area.position.x + spare(area.size.width, size.width),
                      area.position.y + spare(area.size.height, size.height)});
}

// Names are matched exactly and case-sensitively. The error lists every accepted name.
Result<platform::ResizeEdge> resizeEdge(const std::string& name) {
  static constexpr std::array<std::pair<std::string_view, platform::ResizeEdge>, 8> kEdges{{
      {"East", platform::ResizeEdge::East},
      {"North", platform::ResizeEdge::North},
      {"NorthEast", platform::ResizeEdge::NorthEast},
      {"NorthWest", platform::ResizeEdge::NorthWest},
      {"South", platform::ResizeEdge::South},
      {"SouthEast", platform::ResizeEdge::SouthEast},
      {"SouthWest", platform::ResizeEdge::SouthWest},
      {"West", platform::ResizeEdge::West},
  }};
  for (const auto& [text, edge] : kEdges)
    if (text == name) return edge;
  return fail("unknown variant `" + name + "`, expected one of `East`, `North`, `NorthEast`, `NorthWest`, `South`, "
              "`SouthEast`, `SouthWest`, `West`");
}

Result<std::optional<platform::Attention>> attention(const Json& value) {
  // JSON null decodes to an empty optional, which requestUserAttention receives unchanged.
  if (value.is_null()) return std::optional<platform::Attention>();
  // Non-objects, and objects without a "type" of "Critical" or "Informational", all fall through
  // to the error.
  const auto type = value.is_object() ? value.value("type", Json()) : Json();
  if (type == "Critical") return std::optional(platform::Attention::Critical);
  if (type == "Informational") return std::optional(platform::Attention::Informational);
  return fail("expected { \"type\": \"Critical\" } or { \"type\": \"Informational\" } or null");
}

// CSS cursor names for the cursor icon names pages use; unknown names fall back to "default".
std::string cssCursor(const std::string& icon) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kRenamed{{
      {"hand", "pointer"},
      {"arrow", "default"},
      {"ibeam", "text"},
  }};
  // The three renamed icons are checked first. Any other name has each capital letter replaced by
  // "-" plus its lowercase form, so "colResize" gives "col-resize". Only an empty name gives
  // "default".
  for (const auto& [from, to] : kRenamed)
    if (from == icon) return std::string(to);
  std::string css;
  for (char c : icon) {
    if (c >= 'A' && c <= 'Z') {
      css += '-';
      css += static_cast<char>(c - 'A' + 'a');
    } else {
      css += c;
    }
  }
  return css.empty() ? "default" : css;
}

}  // namespace

CommandGroup windowCommandGroup(WindowAccess access, MainThreadLine line) {
  // Shared by every handler of the group; lives as long as the group's handlers.
  auto commands = std::make_shared<const WindowCommands>(std::move(access));
  const WindowCommands& c = *commands;
  CommandGroup group("window");
  group.pageScript(std::string(kDragRegionScript));
  // Each command is a pool task whose work runs on the main thread; the wrapper keeps `commands` alive.
  auto add = [&group, commands, line](const char* name, ValueHandler handler) {
    group.async(name, ValueHandler([commands, line, handler = std::move(handler)](const CommandCall& call) {
      // The handler runs inside line.call on the main thread, label resolution included, and its
      // result is the command's answer.
      return line.call([&] { return handler(call); });
    }));
  };

  // Getters.
  add("scale_factor", c.getter([](Window& w) { return w.scaleFactor(); }));
  add("inner_position", c.getter([](Window& w) { return positionJson(w.innerPosition()); }));
  add("outer_position", c.getter([](Window& w) { return positionJson(w.outerPosition()); }));
  add("inner_size", c.getter([](Window& w) { return sizeJson(w.innerSize()); }));
  add("outer_size", c.getter([](Window& w) { return sizeJson(w.outerSize()); }));
  add("is_fullscreen", c.getter([](Window& w) { return w.isFullscreen(); }));
  add("is_minimized", c.getter([](Window& w) { return w.isMinimized(); }));
  add("is_maximized", c.getter([](Window& w) { return w.isMaximized(); }));
  add("is_focused", c.getter([](Window& w) { return w.isFocused(); }));
  add("is_decorated", c.getter([](Window& w) { return w.isDecorated(); }));
  add("is_resizable", c.getter([](Window& w) { return w.isResizable(); }));
  add("is_maximizable", c.switchGetter(WindowSwitch::Maximizable));
  add("is_minimizable", c.switchGetter(WindowSwitch::Minimizable));
  add("is_closable", c.switchGetter(WindowSwitch::Closable));
  add("is_visible", c.getter([](Window& w) { return w.isVisible(); }));
  add("is_enabled", c.switchGetter(WindowSwitch::Enabled));
  add("is_always_on_top", c.getter([](Window& w) { return w.isAlwaysOnTop(); }));
  add("title", c.getter([](Window& w) { return w.title(); }));
  add("current_monitor", c.getter([](Window& w) { return optionalMonitor(w.currentMonitor()); }));
  // primary_monitor and available_monitors ignore the window, but they still resolve a target, so
  // an unknown label fails.
  add("primary_monitor", c.getter([&c](Window&) { return optionalMonitor(c.platform().primaryMonitor()); }));
  add("available_monitors", c.getter([&c](Window&) { return allMonitors(c.platform()); }));
  // x and y reach monitorAt unscaled, so they are compared directly with the monitors' own
  // coordinates.
  add("monitor_from_point", c.onTarget([&c](Window&, const CommandCall& call) -> Result<Json> {
        Args args(call);
        auto x = args.get<double>("x");
        if (!x) return fail(std::move(x).error());
        auto y = args.get<double>("y");
        if (!y) return fail(std::move(y).error());
        return optionalMonitor(monitorAt(c.platform(), *x, *y));
      }));
  add("cursor_position", c.onTarget([&c](Window&, const CommandCall&) -> Result<Json> {
        auto position = c.platform().cursorPosition();
        if (!position) return fail("the cursor position is not available");
        return Json{{"x", position->first}, {"y", position->second}};
      }));
  // Every theme other than Dark is reported as "light".
  add("theme", c.getter([](Window& w) { return w.theme() == Theme::Dark ? "dark" : "light"; }));

  // Actions.
  add("center", c.action(centre));
  add("maximize", c.action([](Window& w) { w.maximize(); }));
  add("unmaximize", c.action([](Window& w) { w.unmaximize(); }));
  add("minimize", c.action([](Window& w) { w.minimize(); }));
  add("unminimize", c.action([](Window& w) { w.unminimize(); }));
  add("show", c.action([](Window& w) { w.show(); }));
  add("hide", c.action([](Window& w) { w.hide(); }));
  add("close", c.action([](Window& w) { w.requestClose(); }));
  add("destroy", c.action([](Window& w) { w.destroy(); }));
  add("toggle_maximize", c.action(toggleMaximize));
  add("internal_toggle_maximize", c.action([](Window& w) {
        // Double presses on a drag region toggle only resizable windows; toggle_maximize has no
        // such check.
        if (w.isResizable()) toggleMaximize(w);
      }));
  add("start_dragging", c.action([](Window& w) { w.startDragging(); }));

  // Setters of `value`.
  add("set_title", c.setter<std::string>([](Window& w, const std::string& title, const Args&) { w.setTitle(title); }));
  add("set_resizable", c.setter<bool>([](Window& w, bool on, const Args&) { w.setResizable(on); }));
  add("set_decorations", c.setter<bool>([](Window& w, bool on, const Args&) { w.setDecorations(on); }));
  add("set_always_on_top", c.setter<bool>([](Window& w, bool on, const Args&) { w.setAlwaysOnTop(on); }));
  add("set_fullscreen", c.setter<bool>([](Window& w, bool on, const Args&) { w.setFullscreen(on); }));
  // Simple fullscreen is handled as ordinary fullscreen.
  add("set_simple_fullscreen", c.setter<bool>([](Window& w, bool on, const Args&) { w.setFullscreen(on); }));
  add("set_focus", c.action([](Window& w) { w.focus(); }));
  // Each name maps to one WindowSwitch, and each gets a bool setter through switchSetter.
  for (auto [name, which] : {std::pair{"set_maximizable", WindowSwitch::Maximizable},
                             std::pair{"set_minimizable", WindowSwitch::Minimizable},
                             std::pair{"set_closable", WindowSwitch::Closable},
                             std::pair{"set_always_on_bottom", WindowSwitch::AlwaysOnBottom},
                             std::pair{"set_visible_on_all_workspaces", WindowSwitch::VisibleOnAllWorkspaces},
                             std::pair{"set_content_protected", WindowSwitch::ContentProtected},
                             std::pair{"set_skip_taskbar", WindowSwitch::SkipTaskbar},
                             std::pair{"set_focusable", WindowSwitch::Focusable},
                             std::pair{"set_enabled", WindowSwitch::Enabled},
                             std::pair{"set_shadow", WindowSwitch::Shadow},
                             std::pair{"set_ignore_cursor_events", WindowSwitch::IgnoreCursorEvents},
                             std::pair{"set_cursor_grab", WindowSwitch::CursorGrab},
                             std::pair{"set_cursor_visible", WindowSwitch::CursorVisible}}) {
    add(name, c.switchSetter(which));
  }
  add("set_cursor_icon",
      c.setter<std::string>([](Window& w, const std::string& icon, const Args&) { w.setCursorIcon(cssCursor(icon)); }));
  add("set_size", c.setter<Json>([](Window& w, const Json& value, const Args& args) -> Status {
        auto size = parseSizeArgument(value);
        if (!size) return fail(args.error("value", size.error()));
        // The parsed size is converted to points using the window's current scale factor.
        w.setInnerSize(toLogical(*size, w.scaleFactor()));
        return {};
      }));
  for (auto [name, isMin] : {std::pair{"set_min_size", true}, std::pair{"set_max_size", false}}) {
    add(name, c.setter<Json>([isMin](Window& w, const Json& value, const Args& args) -> Status {
          std::optional<platform::LogicalSize> size;
          if (!value.is_null()) {
            auto parsed = parseSizeArgument(value);
            if (!parsed) return fail(args.error("value", parsed.error()));
            size = toLogical(*parsed, w.scaleFactor());
          }
          // A null value clears the constraint, because the empty optional is passed on.
          isMin ? w.setMinInnerSize(size) : w.setMaxInnerSize(size);
          return {};
        }));
  }
  add("set_size_constraints", c.setter<Json>([](Window& w, const Json& value, const Args& args) -> Status {
        if (!value.is_object()) {
          return fail(args.error("value", "expected a map of minWidth, minHeight, maxWidth, maxHeight"));
        }
        // A missing or non-numeric key takes its fallback: 0 for the minimums, 1e9 for the
        // maximums. `contains` still counts a non-numeric key as present. For example, {minWidth:
        // 300} sets a minimum of 300×0 and clears the maximum.
        auto number = [&](const char* key, double fallback) {
          const auto found = value.find(key);
          return found != value.end() && found->is_number() ? found->get<double>() : fallback;
        };
        const bool hasMin = value.contains("minWidth") || value.contains("minHeight");
        const bool hasMax = value.contains("maxWidth") || value.contains("maxHeight");
        w.setMinInnerSize(hasMin ? std::optional(platform::LogicalSize{number("minWidth", 0), number("minHeight", 0)})
                                 : std::nullopt);
        w.setMaxInnerSize(hasMax ? std::optional(
                                       platform::LogicalSize{number("maxWidth", 1e9), number("maxHeight", 1e9)})
                                 : std::nullopt);
        return {};
      }));
  add("set_position", c.setter<Json>([](Window& w, const Json& value, const Args& args) -> Status {
        auto position = parsePositionArgument(value);
        if (!position) return fail(args.error("value", position.error()));
        // The parsed position is converted to physical pixels with the window's current scale
        // factor before the outer position is set.
        w.setOuterPosition(toPhysical(*position, w.scaleFactor()));
        return {};
      }));
  add("set_cursor_position", c.setter<Json>([](Window& w, const Json& value, const Args& args) -> Status {
        auto position = parsePositionArgument(value);
        if (!position) return fail(args.error("value", position.error()));
        // Converted to physical pixels the same way as set_position.
        w.setCursorPosition(toPhysical(*position, w.scaleFactor()));
        return {};
      }));
  add("start_resize_dragging", c.setter<std::string>([](Window& w, const std::string& name,
                                                        const Args& args) -> Status {
        auto edge = resizeEdge(name);
        if (!edge) return fail(args.error("value", edge.error()));
        w.startResizeDragging(*edge);
        return {};
      }));
  add("request_user_attention", c.onTarget([](Window& w, const CommandCall& call) -> Result<Json> {
        Args args(call);
        auto value = args.optional<Json>("value");
        if (!value) return fail(std::move(value).error());
        // An absent value is treated as JSON null.
        auto wanted = attention(value->value_or(Json(nullptr)));
        if (!wanted) return fail(args.error("value", wanted.error()));
        w.requestUserAttention(*wanted);
        return Json(nullptr);
      }));
  add("set_icon", c.onTarget([](Window& w, const CommandCall& call) -> Result<Json> {
        Args args(call);
        auto value = args.get<Json>("value");
        if (!value) return fail(std::move(value).error());
        // The image argument is resolved against the calling web view's handles, not the target
        // window's.
        auto image = imageArgument(*value, *call.env->handles().webview(call.webviewLabel));
        if (!image) return fail(args.error("value", image.error()));
        w.setIcon((*image)->rgba(), (*image)->width(), (*image)->height());
        return Json(nullptr);
      }));
  add("set_theme", c.setter<Json>([&c](Window&, const Json& value, const Args& args) -> Status {
        auto theme = parseThemeArgument(value);
        if (!theme) return fail(args.error("value", theme.error()));
        c.platform().setAppTheme(*theme);  // GTK themes the whole application
        return {};
      }));
  add("set_background_color", c.setter<Json>([](Window& w, const Json& value, const Args& args) -> Status {
        std::optional<Rgba> colour;
        if (!value.is_null()) {
          colour = colorFromJson(nlohmann::json(value));
          if (!colour) {
            return fail(args.error(
                "value", detail::typeError(value, "\"#rrggbb\", \"#rrggbbaa\" or an array of 3 or 4 bytes")));
          }
        }
        // A window without a web view accepts the colour and changes nothing.
        if (auto* view = w.webView()) view->setBackgroundColor(colour);
        return {};
      }));
  // Dock and title bar decorations of another desktop: the value is checked and has nothing to act on.
  for (const char* name : {"set_progress_bar", "set_badge_count", "set_badge_label", "set_effects",
                           "set_title_bar_style"}) {
    add(name, c.setter<Json>([](Window&, const Json&, const Args&) {}));
  }

  // Takes no label, so no target window is resolved; it still runs on the main thread through
  // `add`.
  add("get_all_windows", ValueHandler([&c](const CommandCall&) -> Result<Json> { return Json(c.access().labels()); }));
  add("create", ValueHandler([&c](const CommandCall& call) -> Result<Json> {
        Args args(call);
        auto options = args.get<Json>("options");
        if (!options) return fail(std::move(options).error());
        // Spec errors are reported against "options". A failed creation status is passed on
        // unchanged.
        auto spec = WindowSpec::fromJson(*options);
        if (!spec) return fail(args.error("options", spec.error()));
        auto status = c.access().create(*spec);
        if (!status) return fail(std::move(status).error());
        return Json(nullptr);
      }));
  return group;
}

}  // namespace mv::bridge
