#pragma once
// "webview": the page's web views. Every web view here is its window's only content and shares the
// window's label; it fills the window below the bars the window itself shows (the menu bar).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "bridge/commands/geometry_args.h"
#include "bridge/commands/main_thread_line.h"
#include "bridge/core/command.h"
#include "platform/window.h"
#include "src/config/window_spec.h"

namespace mv::bridge {

// The window inner size, in points, that gives the web view the wanted size: the wanted size plus what
// the window's bars take now.
LogicalSize windowSizeFor(const SizeArgument& wanted, platform::PhysicalSize windowInner,
                          platform::PhysicalSize webView, double scaleFactor);

// The web view a command acts on: the caller's when `label` is absent or empty, otherwise the named one,
// which must exist ("webview not found").
Result<std::string> resolveWebviewLabel(const std::optional<std::string>& label, const std::string& caller,
                                        const std::vector<std::string>& existing);

inline constexpr std::string_view kReparentWindowWebview =
    "a webview that is a window's content cannot be moved to another window";
inline constexpr std::string_view kChildWebviewsUnavailable = "child webviews are not available in this build";

// What the commands reach in the shell.
struct WebviewHost {
  // Any thread: the labels of the web view table.
  std::function<std::vector<std::string>()> labels;
  // Main thread: the window with that label (its web view is webView()), or null.
  std::function<platform::Window*(const std::string& label)> window;
  // Main thread: builds a web view window as start-up does, with its creation events.
  std::function<Status(const WindowSpec& spec)> createWindow;
};

// The commands run on the worker pool and touch native objects only through `line`.
CommandGroup webviewCommandGroup(WebviewHost host, MainThreadLine line);

}  // namespace mv::bridge
