/*
 * Builds the "webview" command group, in which each web view is addressed by its window's label. A
 * per-view command first resolves its target label against the host's label list. Its Prepare step
 * then validates the command's arguments on the calling worker. Finally the resulting Native step
 * goes to the MainThreadLine, which looks the window up again and runs the step against the window
 * and its web view. Size requests are turned into window sizes by windowSizeFor. Position and
 * auto-resize values are validated but change nothing, and reparenting and child web views end in
 * fixed failures.
 */
#include "bridge/commands/webview_commands.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "bridge/core/args.h"

namespace mv::bridge {

namespace {

// Page script that replaces window.print, so that printing from the page runs the "print" command
// below.
constexpr std::string_view kWebviewPageScript = R"JS((function () {
  window.print = function print() {
    return window.__HEARTH__.invoke('plugin:webview|print');
  };
})();)JS";

constexpr const char* kWebviewNotFound = "webview not found";

// Both keys carry the same label, because each web view shares its window's label.
Json referenceJson(const std::string& label) { return Json{{"window_label", label}, {"label", label}}; }

// The commands that act on one web view: the label first, then the command's own arguments on the
// worker, then the native work on the main thread.
class Commands {
 public:
  Commands(WebviewHost host, MainThreadLine line) : host_(std::move(host)), line_(std::move(line)) {}

  using Native = std::function<Result<Json>(platform::Window& window, platform::WebView& webView)>;
  // Prepares the native step from the arguments, or fails with an argument error.
  using Prepare = std::function<Result<Native>(const Args& args)>;

  ValueHandler onWebview(Prepare prepare) const {
    // `self` is a copy of Commands, so the handler does not depend on the lifetime of the object
    // that built it. The label and the arguments are both checked on the worker, so bad input
    // fails before any native object is touched.
    return [self = *this, prepare = std::move(prepare)](const CommandCall& call) -> Result<Json> {
      Args args(call);
      auto label = self.targetOf(call);
      if (!label) return fail(std::move(label).error());
      auto native = prepare(args);
      if (!native) return fail(std::move(native).error());
      // The window is looked up again by label on the main thread. A label that no longer maps to
      // a window, or a window without a web view, answers "webview not found".
      return self.line_.call([host = self.host_, label = *label, native = std::move(*native)]() -> Result<Json> {
        platform::Window* window = host.window(label);
        platform::WebView* webView = window ? window->webView() : nullptr;
        if (!webView) return fail(kWebviewNotFound);
        return native(*window, *webView);
      });
    };
  }

  // A command without arguments of its own.
  ValueHandler onWebview(Native native) const {
    // Wraps a ready native step in a Prepare that ignores the arguments, so commands without
    // arguments go through the same resolve-then-dispatch path.
    return onWebview(Prepare([native = std::move(native)](const Args&) -> Result<Native> { return native; }));
  }

  // An absent or empty `label` falls back to the caller's web view. A `label` that is not a string
  // fails with the Args error.
  Result<std::string> targetOf(const CommandCall& call) const {
    auto label = Args(call).optional<std::string>("label");
    if (!label) return fail(std::move(label).error());
    return resolveWebviewLabel(*label, call.webviewLabel, host_.labels());
  }

  const WebviewHost& host() const { return host_; }
  const MainThreadLine& line() const { return line_; }

 private:
  WebviewHost host_;
  MainThreadLine line_;
};

// The null answer shared by every command that returns nothing.
Result<Json> done() { return Json(nullptr); }

// A native step that runs one of the web view's own actions and answers null.
Commands::Native act(std::function<void(platform::WebView&)> action) {
  return [action = std::move(action)](platform::Window&, platform::WebView& webView) -> Result<Json> {
    action(webView);
    return done();
  };
}

Result<Commands::Native> setSize(const Args& args) {
  auto value = args.get<Json>("value");
  if (!value) return fail(std::move(value).error());
  auto size = parseSizeArgument(*value);
  // The parse error is reported against the "value" argument.
  if (!size) return fail(args.error("value", size.error()));
  // The web view fills its window below the window's own bars: the window grows or shrinks by as much.
  return Commands::Native([size = *size](platform::Window& window, platform::WebView& webView) {
    // The current window and web view sizes are read inside the native step, on the main thread,
    // so the bar height is measured when the resize happens.
    window.setInnerSize(windowSizeFor(size, window.innerSize(), webView.size(), window.scaleFactor()));
    return done();
  });
}

Result<Commands::Native> setPosition(const Args& args) {
  auto value = args.get<Json>("value");
  if (!value) return fail(std::move(value).error());
  // The value is parsed only so that malformed input fails. The native step it returns does
  // nothing.
  auto position = parsePositionArgument(*value);
  if (!position) return fail(args.error("value", position.error()));
  // A window's only web view keeps its place in the window.
  return Commands::Native([](platform::Window&, platform::WebView&) { return done(); });
}

Result<Commands::Native> setAutoResize(const Args& args) {
  // Only the type of the value is checked; the flag itself is discarded.
  auto value = args.get<bool>("value");
  if (!value) return fail(std::move(value).error());
  // The web view follows its window's size always.
  return Commands::Native([](platform::Window&, platform::WebView&) { return done(); });
}

Result<Commands::Native> setZoom(const Args& args) {
  auto factor = args.get<double>("value");
  if (!factor) return fail(std::move(factor).error());
  return Commands::Native([factor = *factor](platform::Window&, platform::WebView& webView) {
    webView.setZoom(factor);
    return done();
  });
}

Result<Commands::Native> setBackgroundColor(const Args& args) {
  // An absent value leaves `colour` empty, and that empty colour is what reaches
  // setBackgroundColor. A present value must decode through colorFromJson or the command fails.
  auto value = args.optional<Json>("value");
  if (!value) return fail(std::move(value).error());
  std::optional<Rgba> colour;
  if (*value) {
    colour = colorFromJson(nlohmann::json(**value));
    if (!colour) {
      return fail(
          args.error("value", detail::typeError(**value, "\"#rrggbb\", \"#rrggbbaa\" or an array of 3 or 4 bytes")));
    }
  }
  return Commands::Native([colour](platform::Window&, platform::WebView& webView) {
    webView.setBackgroundColor(colour);
    return done();
  });
}

}  // namespace

LogicalSize windowSizeFor(const SizeArgument& wanted, platform::PhysicalSize windowInner,
                          platform::PhysicalSize webView, double scaleFactor) {
  // A zero or negative scale factor is treated as 1, which keeps the division below finite and its
  // sign positive.
  const double scale = scaleFactor > 0 ? scaleFactor : 1.0;
  const auto bar = [scale](std::uint32_t outer, std::uint32_t inner) {
    // The bar is the physical difference converted to points, and it is zero when the web view is
    // not smaller than the window. Example: a window inner height of 1248 px, a web view of 1200
    // px and scale 2 give a 24-point bar. A wanted height of 600 points then becomes 624.
    return outer > inner ? static_cast<double>(outer - inner) / scale : 0.0;
  };
  LogicalSize size = toLogical(wanted, scale);
  size.width += bar(windowInner.width, webView.width);
  size.height += bar(windowInner.height, webView.height);
  return size;
}

Result<std::string> resolveWebviewLabel(const std::optional<std::string>& label, const std::string& caller,
                                        const std::vector<std::string>& existing) {
  // An empty label counts as absent. Labels are then compared exactly against the existing list.
  const std::string& target = label && !label->empty() ? *label : caller;
  if (std::find(existing.begin(), existing.end(), target) == existing.end()) return fail(kWebviewNotFound);
  return target;
}

CommandGroup webviewCommandGroup(WebviewHost host, MainThreadLine line) {
  // Copied by value into every handler lambda registered below.
  const Commands commands(std::move(host), std::move(line));
  using Native = Commands::Native;
  CommandGroup group("webview");
  group.pageScript(std::string(kWebviewPageScript));
  group
      .async("get_all_webviews", ValueHandler([commands](const CommandCall&) -> Result<Json> {
               Json all = Json::array();
               // The header documents labels() as callable from any thread, so this runs on the
               // worker without going through the line.
               for (const auto& label : commands.host().labels()) all.push_back(referenceJson(label));
               return all;
             }))
      .async("webview_position",
             commands.onWebview(Native([](platform::Window&, platform::WebView& webView) -> Result<Json> {
               const auto position = webView.position();
               return Json{{"x", position.x}, {"y", position.y}};
             })))
      .async("webview_size",
             commands.onWebview(Native([](platform::Window&, platform::WebView& webView) -> Result<Json> {
               const auto size = webView.size();
               return Json{{"width", size.width}, {"height", size.height}};
             })))
      // The web view is the window's content: closing it destroys the window, without a close request.
      .async("webview_close", commands.onWebview(Native([](platform::Window& window, platform::WebView&) {
        window.destroy();
        return done();
      })))
      .async("set_webview_size", commands.onWebview(Commands::Prepare(setSize)))
      .async("set_webview_position", commands.onWebview(Commands::Prepare(setPosition)))
      .async("set_webview_focus", commands.onWebview(act(&platform::WebView::focus)))
      .async("set_webview_auto_resize", commands.onWebview(Commands::Prepare(setAutoResize)))
      .async("webview_hide", commands.onWebview(act([](platform::WebView& webView) { webView.setVisible(false); })))
      .async("webview_show", commands.onWebview(act([](platform::WebView& webView) { webView.setVisible(true); })))
      .async("set_webview_zoom", commands.onWebview(Commands::Prepare(setZoom)))
      .async("set_webview_background_color", commands.onWebview(Commands::Prepare(setBackgroundColor)))
      .async("clear_all_browsing_data", commands.onWebview(act(&platform::WebView::clearBrowsingData)))
      .async("print", commands.onWebview(act(&platform::WebView::print)))
      .async("reparent", ValueHandler([commands](const CommandCall& call) -> Result<Json> {
               auto label = commands.targetOf(call);
               if (!label) return fail(std::move(label).error());
               auto target = Args(call).get<std::string>("window");
               if (!target) return fail(std::move(target).error());
               // Only the destination window is checked on the main thread. An unknown destination
               // answers "window not found", and any existing one gets the fixed reparent refusal.
               return commands.line().call([host = commands.host(), target = *target]() -> Result<Json> {
                 if (host.window(target) == nullptr) return fail("window not found");
                 return fail(std::string(kReparentWindowWebview));
               });
             }))
      .async("create_webview_window", ValueHandler([commands](const CommandCall& call) -> Result<Json> {
               Args args(call);
               auto options = args.get<Json>("options");
               if (!options) return fail(std::move(options).error());
               // The options are parsed on the worker, and parse errors are reported against
               // "options". Only a valid spec reaches the main thread.
               auto spec = WindowSpec::fromJson(nlohmann::json(*options));
               if (!spec) return fail(args.error("options", spec.error()));
               return commands.line().call([host = commands.host(), spec = std::move(*spec)]() -> Result<Json> {
                 // A creation failure is passed on as is; success answers null.
                 if (auto created = host.createWindow(spec); !created) return fail(created.error());
                 return done();
               });
             }))
      .async("create_webview", ValueHandler([](const CommandCall&) -> Result<Json> {
               // Fails with the same fixed message whatever the arguments are.
               return fail(std::string(kChildWebviewsUnavailable));
             }));
  return group;
}

}  // namespace mv::bridge
