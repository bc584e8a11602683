/*
 * Parses one window record from JSON into a WindowSpec, and turns URL strings into the three
 * WindowUrl kinds. fromJson asks a Reader for each key in turn. A key that is absent or JSON null
 * leaves the field's default, and a wrong type records a message. After the first message every
 * later lookup returns nothing, so the remaining keys are skipped and fromJson returns that
 * message instead of the spec. Colours, number pairs and byte arrays use small helper parsers that
 * check their own shapes.
 */
#include "src/config/window_spec.h"

#include <algorithm>
#include <cctype>

namespace mv {
namespace {

using nlohmann::json;

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string typeError(std::string_view key, std::string_view expected) {
  return "invalid window configuration: `" + std::string(key) + "` must be " + std::string(expected);
}

// Reads the window record's keys one at a time; the first error stops the reading.
class Reader {
 public:
  // Holds a reference, so the JSON object must outlive the reader.
  explicit Reader(const json& object) : object_(object) {}

  const json* find(std::string_view key) {
    // Once an error is set, every lookup fails, so later reads do nothing and the first message is
    // kept.
    if (!error_.empty()) return nullptr;
    auto it = object_.find(key);
    // A key set to null counts as absent, leaving the field at its default.
    return it == object_.end() || it->is_null() ? nullptr : &*it;
  }
  void setError(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }
  const std::string& error() const { return error_; }

  void read(std::string_view key, bool& out) {
    // Both arms of the conditional are void so that they share a type. A wrong type sets the error
    // and leaves out untouched.
    if (auto* v = find(key)) v->is_boolean() ? void(out = v->get<bool>()) : setError(typeError(key, "a boolean"));
  }
  void read(std::string_view key, double& out) {
    // Any JSON number, integer or floating, is accepted and converted to double.
    if (auto* v = find(key)) v->is_number() ? void(out = v->get<double>()) : setError(typeError(key, "a number"));
  }
  void read(std::string_view key, std::string& out) {
    if (auto* v = find(key)) v->is_string() ? void(out = v->get<std::string>()) : setError(typeError(key, "a string"));
  }
  template <class T>
  void read(std::string_view key, std::optional<T>& out) {
    // Reads into a temporary and fills the optional only if that read succeeded, so a type error
    // leaves it empty.
    if (!find(key)) return;
    T value{};
    read(key, value);
    if (error_.empty()) out = std::move(value);
  }
  // One of a fixed set of words, compared without regard to case.
  template <class E, std::size_t N>
  void readEnum(std::string_view key, const std::pair<std::string_view, E> (&names)[N], E& out) {
    auto* v = find(key);
    if (!v) return;
    if (v->is_string()) {
      // The word is lowercased before comparing, so "Dark" matches "dark". Table names must
      // therefore be lowercase.
      auto word = lowered(v->get<std::string>());
      for (const auto& [name, value] : names) {
        if (word == name) {
          out = value;
          return;
        }
      }
    }
    // Reached for a non-string or an unknown word. The message lists every accepted name, for
    // example: one of "light" "dark".
    std::string expected = "one of";
    for (const auto& [name, value] : names) expected += " \"" + std::string(name) + "\"";
    setError(typeError(key, expected));
  }
  template <class E, std::size_t N>
  void readEnum(std::string_view key, const std::pair<std::string_view, E> (&names)[N], std::optional<E>& out) {
    if (!find(key)) return;
    // value only gives the inner overload a target; the optional is set only when no error was
    // recorded.
    E value{};
    readEnum(key, names, value);
    if (error_.empty()) out = value;
  }

 private:
  const json& object_;
  std::string error_;
};

constexpr std::pair<std::string_view, Theme> kThemes[] = {{"light", Theme::Light}, {"dark", Theme::Dark}};
constexpr std::pair<std::string_view, TitleBarStyle> kTitleBarStyles[] = {
    {"visible", TitleBarStyle::Visible}, {"transparent", TitleBarStyle::Transparent}, {"overlay", TitleBarStyle::Overlay}};
constexpr std::pair<std::string_view, ScrollBarStyle> kScrollBarStyles[] = {
    {"default", ScrollBarStyle::Default}, {"fluentoverlay", ScrollBarStyle::FluentOverlay}};
constexpr std::pair<std::string_view, BackgroundThrottling> kThrottling[] = {
    {"disabled", BackgroundThrottling::Disabled}, {"suspend", BackgroundThrottling::Suspend},
    {"throttle", BackgroundThrottling::Throttle}};

// Accepts only unsigned JSON integers from 0 to 255; negative numbers, floats and 256 fail.
bool isByte(const json& v) { return v.is_number_unsigned() && v.get<std::uint64_t>() <= 255; }

// "#rrggbb", "#rrggbbaa", or an array of three or four bytes.
std::optional<Rgba> parseColor(const json& v) {
  std::vector<std::uint8_t> parts;
  // An array must have 3 or 4 elements, each of which passes isByte.
  if (v.is_array() && (v.size() == 3 || v.size() == 4) && std::all_of(v.begin(), v.end(), isByte)) {
    for (const auto& p : v) parts.push_back(p.get<std::uint8_t>());
  } else if (v.is_string()) {
    auto text = v.get<std::string>();
    // Only 7 or 9 characters, "#" and three or four hex pairs, are accepted; the short "#rgb" form
    // is rejected.
    if (text.size() != 7 && text.size() != 9) return std::nullopt;
    if (text[0] != '#' || !std::all_of(text.begin() + 1, text.end(), [](unsigned char c) { return std::isxdigit(c); }))
      return std::nullopt;
    // Each two-digit hex pair becomes one byte: "#ff8000" gives 255, 128, 0.
    for (std::size_t i = 1; i < text.size(); i += 2)
      parts.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  } else {
    return std::nullopt;
  }
  // A missing alpha defaults to 255, fully opaque.
  return Rgba{parts[0], parts[1], parts[2], parts.size() == 4 ? parts[3] : std::uint8_t{255}};
}

// The numbers under two keys of an object, when both are numbers.
std::optional<std::pair<double, double>> numberPair(const json& v, const char* first, const char* second) {
  // value() gives JSON null for a missing key, which fails is_number, so a missing key and a
  // non-number are rejected alike.
  if (!v.is_object() || !v.value(first, json()).is_number() || !v.value(second, json()).is_number()) return std::nullopt;
  return std::pair{v[first].get<double>(), v[second].get<double>()};
}

}  // namespace

std::optional<Rgba> colorFromJson(const json& v) { return parseColor(v); }

WindowUrl WindowUrl::fromString(std::string_view text) {
  if (auto url = Url::parse(text)) {
    // Only http and https become external. Any other scheme that parses is kept as a custom-scheme
    // URL with an empty path.
    if (url->scheme() == "http" || url->scheme() == "https") return external(std::move(*url));
    return {Kind::CustomScheme, {}, std::move(*url)};
  }
  // Text that Url::parse rejects is kept as written as an app path.
  return app(std::string(text));
}

std::string WindowUrl::toString() const {
  // An App URL gives back its path; the other kinds give their parsed URL's href.
  return kind == Kind::App ? path : std::string(url->href());
}

Result<WindowSpec> WindowSpec::fromJson(const json& object) {
  if (!object.is_object()) return fail("invalid window configuration: expected an object");
  WindowSpec spec;
  Reader r(object);
  r.read("label", spec.label);
  r.read("create", spec.create);
  // Read by hand because the string must go through WindowUrl::fromString.
  if (auto* v = r.find("url")) {
    v->is_string() ? void(spec.url = WindowUrl::fromString(v->get<std::string>())) : r.setError(typeError("url", "a string"));
  }
  r.read("userAgent", spec.userAgent);
  r.read("dragDropEnabled", spec.dragDropEnabled);
  r.read("center", spec.center);
  r.read("x", spec.x);
  r.read("y", spec.y);
  r.read("width", spec.width);
  r.read("height", spec.height);
  r.read("minWidth", spec.minWidth);
  r.read("minHeight", spec.minHeight);
  r.read("maxWidth", spec.maxWidth);
  r.read("maxHeight", spec.maxHeight);
  // Accepts a boolean or a margin object such as {"width": 10, "height": 20}. Anything else,
  // including an object missing one of the keys, is an error.
  if (auto* v = r.find("preventOverflow")) {
    if (v->is_boolean()) {
      spec.preventOverflow = PreventOverflow(v->get<bool>());
    } else if (auto margin = numberPair(*v, "width", "height")) {
      spec.preventOverflow = PreventOverflow(LogicalSize{margin->first, margin->second});
    } else {
      r.setError(typeError("preventOverflow", "a boolean or a margin with width and height"));
    }
  }
  r.read("resizable", spec.resizable);
  r.read("maximizable", spec.maximizable);
  r.read("minimizable", spec.minimizable);
  r.read("closable", spec.closable);
  r.read("title", spec.title);
  r.read("fullscreen", spec.fullscreen);
  r.read("focus", spec.focus);
  r.read("focusable", spec.focusable);
  r.read("transparent", spec.transparent);
  r.read("maximized", spec.maximized);
  r.read("visible", spec.visible);
  r.read("decorations", spec.decorations);
  r.read("alwaysOnBottom", spec.alwaysOnBottom);
  r.read("alwaysOnTop", spec.alwaysOnTop);
  r.read("visibleOnAllWorkspaces", spec.visibleOnAllWorkspaces);
  r.read("contentProtected", spec.contentProtected);
  r.read("skipTaskbar", spec.skipTaskbar);
  r.read("windowClassname", spec.windowClassname);
  r.readEnum("theme", kThemes, spec.theme);
  r.readEnum("titleBarStyle", kTitleBarStyles, spec.titleBarStyle);
  if (auto* v = r.find("trafficLightPosition")) {
    if (auto position = numberPair(*v, "x", "y")) {
      spec.trafficLightPosition = LogicalPosition{position->first, position->second};
    } else {
      r.setError(typeError("trafficLightPosition", "a position with x and y"));
    }
  }
  r.read("hiddenTitle", spec.hiddenTitle);
  r.read("acceptFirstMouse", spec.acceptFirstMouse);
  r.read("tabbingIdentifier", spec.tabbingIdentifier);
  r.read("additionalBrowserArgs", spec.additionalBrowserArgs);
  r.read("shadow", spec.shadow);
  // windowEffects is stored as raw JSON with no check of its shape.
  if (auto* v = r.find("windowEffects")) spec.windowEffects = *v;
  r.read("incognito", spec.incognito);
  r.read("parent", spec.parent);
  if (auto* v = r.find("proxyUrl")) {
    // A non-string becomes a failed result so that one branch reports both wrong types and
    // unparsable URLs with the same message.
    auto url = v->is_string() ? Url::parse(v->get<std::string>()) : Result<Url>(fail("not a string"));
    url ? void(spec.proxyUrl = std::move(*url)) : r.setError(typeError("proxyUrl", "a URL"));
  }
  r.read("zoomHotkeysEnabled", spec.zoomHotkeysEnabled);
  r.read("browserExtensionsEnabled", spec.browserExtensionsEnabled);
  r.read("useHttpsScheme", spec.useHttpsScheme);
  r.read("devtools", spec.devtools);
  if (auto* v = r.find("backgroundColor")) {
    auto color = parseColor(*v);
    color ? void(spec.backgroundColor = *color)
          : r.setError(typeError("backgroundColor", "\"#rrggbb\", \"#rrggbbaa\" or an array of 3 or 4 bytes"));
  }
  r.readEnum("backgroundThrottling", kThrottling, spec.backgroundThrottling);
  r.read("javascriptDisabled", spec.javascriptDisabled);
  r.read("allowLinkPreview", spec.allowLinkPreview);
  r.read("disableInputAccessoryView", spec.disableInputAccessoryView);
  r.read("dataDirectory", spec.dataDirectory);
  if (auto* v = r.find("dataStoreIdentifier")) {
    // Exactly 16 byte values are required: 15 elements, or an element of 300, is rejected.
    if (v->is_array() && v->size() == 16 && std::all_of(v->begin(), v->end(), isByte)) {
      std::array<std::uint8_t, 16> id{};
      for (std::size_t i = 0; i < 16; ++i) id[i] = (*v)[i].get<std::uint8_t>();
      spec.dataStoreIdentifier = id;
    } else {
      r.setError(typeError("dataStoreIdentifier", "an array of 16 bytes"));
    }
  }
  r.readEnum("scrollBarStyle", kScrollBarStyles, spec.scrollBarStyle);
  // Any recorded error discards the partly filled spec.
  if (!r.error().empty()) return fail(r.error());
  return spec;
}

}  // namespace mv
