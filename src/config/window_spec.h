#pragma once
// One window entry of the configuration: every key of the window record with its default.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/geometry.h"
#include "base/result.h"
#include "base/url.h"

namespace mv {

// What a web view loads: an external URL, a path inside the application, or a custom-scheme URL.
struct WindowUrl {
  enum class Kind { External, App, CustomScheme };
  Kind kind = Kind::App;
  std::string path = "index.html";  // for App
  std::optional<Url> url;           // for External and CustomScheme

  static WindowUrl app(std::string path) { return {Kind::App, std::move(path), std::nullopt}; }
  static WindowUrl external(Url url) { return {Kind::External, {}, std::move(url)}; }
  // A string in JSON form: a parsable http(s) URL is external, another parsable URL a custom scheme,
  // anything else an application path.
  static WindowUrl fromString(std::string_view text);
  std::string toString() const;
};

enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class ScrollBarStyle { Default, FluentOverlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };

// Either a plain switch or a margin kept free at the monitor's edges.
using PreventOverflow = std::variant<bool, LogicalSize>;

struct WindowSpec {
  std::string label = "main";
  bool create = true;
  WindowUrl url;
  std::optional<std::string> userAgent;
  bool dragDropEnabled = true;
  bool center = false;
  std::optional<double> x, y;
  double width = 800;
  double height = 600;
  std::optional<double> minWidth, minHeight, maxWidth, maxHeight;
  std::optional<PreventOverflow> preventOverflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = "Morvelant";  // the platform's default title is the product name
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool alwaysOnBottom = false;
  bool alwaysOnTop = false;
  bool visibleOnAllWorkspaces = false;
  bool contentProtected = false;
  bool skipTaskbar = false;
  std::optional<std::string> windowClassname;
  std::optional<Theme> theme;
  TitleBarStyle titleBarStyle = TitleBarStyle::Visible;
  std::optional<LogicalPosition> trafficLightPosition;
  bool hiddenTitle = false;
  bool acceptFirstMouse = false;
  std::optional<std::string> tabbingIdentifier;
  std::optional<std::string> additionalBrowserArgs;
  bool shadow = true;
  std::optional<nlohmann::json> windowEffects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<Url> proxyUrl;
  bool zoomHotkeysEnabled = false;
  bool browserExtensionsEnabled = false;
  bool useHttpsScheme = false;
  std::optional<bool> devtools;
  std::optional<Rgba> backgroundColor;
  std::optional<BackgroundThrottling> backgroundThrottling;
  bool javascriptDisabled = false;
  bool allowLinkPreview = true;
  bool disableInputAccessoryView = false;
  std::optional<std::string> dataDirectory;
  std::optional<std::array<std::uint8_t, 16>> dataStoreIdentifier;
  ScrollBarStyle scrollBarStyle = ScrollBarStyle::Default;

  // The JSON form: camelCase keys; an absent key takes the default above. Unknown keys are ignored.
  static Result<WindowSpec> fromJson(const nlohmann::json& json);
};

// A colour in its JSON form: "#rrggbb", "#rrggbbaa", or an array of three or four bytes.
std::optional<Rgba> colorFromJson(const nlohmann::json& json);

}  // namespace mv
