/*
 * Checks how WindowSpec::fromJson turns a JSON window description into a WindowSpec. It covers
 * which defaults fill absent keys and how given values and nested forms are read. It also checks
 * that a url string is sorted into a WindowUrl kind and printed back unchanged, and that a wrongly
 * typed value fails with an error naming the offending key in backticks. Each test goes through
 * the result's ok()/error() pair before using -> access.
 */
#include "src/config/window_spec.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

using nlohmann::json;

TEST(WindowSpecJson, EmptyObjectTakesEveryDefault) {
  auto spec = WindowSpec::fromJson(json::object());
  ASSERT_TRUE(spec.ok()) << spec.error();
  // With no keys at all, the window gets the label "main", an app-relative "index.html" page and
  // an 800 by 600 size.
  EXPECT_EQ(spec->label, "main");
  EXPECT_TRUE(spec->create);
  EXPECT_EQ(spec->url.kind, WindowUrl::Kind::App);
  EXPECT_EQ(spec->url.path, "index.html");
  EXPECT_EQ(spec->width, 800);
  EXPECT_EQ(spec->height, 600);
  EXPECT_FALSE(spec->center);
  // The optional bounds and position are checked together, so any one of them being set fails this
  // line.
  EXPECT_FALSE(spec->minWidth || spec->minHeight || spec->maxWidth || spec->maxHeight || spec->x || spec->y);
  EXPECT_TRUE(spec->dragDropEnabled && spec->resizable && spec->maximizable && spec->minimizable && spec->closable);
  EXPECT_TRUE(spec->focus && spec->focusable && spec->visible && spec->decorations && spec->shadow);
  EXPECT_TRUE(spec->allowLinkPreview);
  EXPECT_FALSE(spec->fullscreen || spec->transparent || spec->maximized || spec->alwaysOnTop || spec->incognito);
  EXPECT_FALSE(spec->zoomHotkeysEnabled || spec->javascriptDisabled || spec->useHttpsScheme);
  EXPECT_EQ(spec->titleBarStyle, TitleBarStyle::Visible);
  EXPECT_EQ(spec->scrollBarStyle, ScrollBarStyle::Default);
  EXPECT_FALSE(spec->theme.has_value());
  EXPECT_FALSE(spec->devtools.has_value());
  EXPECT_FALSE(spec->userAgent.has_value());
}

TEST(WindowSpecJson, ReadsGivenValues) {
  // One object mixes value shapes: a fractional width, a hex colour string, a nested size object,
  // a 16-element byte array and an explicit null.
  auto spec = WindowSpec::fromJson(json::parse(R"({
    "label": "second", "url": "https://example.com/app", "center": true, "width": 1024.5, "height": 700,
    "minWidth": 300, "theme": "dark", "titleBarStyle": "Overlay", "backgroundColor": "#102030",
    "preventOverflow": {"width": 10, "height": 20}, "scrollBarStyle": "fluentOverlay", "devtools": false,
    "dataStoreIdentifier": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15], "x": null
  })"));
  ASSERT_TRUE(spec.ok()) << spec.error();
  EXPECT_EQ(spec->label, "second");
  ASSERT_EQ(spec->url.kind, WindowUrl::Kind::External);
  EXPECT_EQ(spec->url.url->href(), "https://example.com/app");
  EXPECT_TRUE(spec->center);
  // The width is kept exactly as given, 1024.5, rather than rounded to an integer.
  EXPECT_EQ(spec->width, 1024.5);
  EXPECT_EQ(spec->minWidth, 300);
  EXPECT_EQ(spec->theme, Theme::Dark);
  EXPECT_EQ(spec->titleBarStyle, TitleBarStyle::Overlay);
  ASSERT_TRUE(spec->backgroundColor.has_value());
  EXPECT_EQ(spec->backgroundColor->green, 0x20);
  // A six-digit colour carries no alpha, so alpha comes out fully opaque at 255.
  EXPECT_EQ(spec->backgroundColor->alpha, 255);
  ASSERT_TRUE(spec->preventOverflow.has_value());
  // preventOverflow given as an object is read into the LogicalSize alternative of its variant.
  EXPECT_EQ(std::get<LogicalSize>(*spec->preventOverflow).height, 20);
  EXPECT_EQ(spec->scrollBarStyle, ScrollBarStyle::FluentOverlay);
  EXPECT_EQ(spec->devtools, false);
  EXPECT_EQ((*spec->dataStoreIdentifier)[15], 15);
  EXPECT_FALSE(spec->x.has_value());  // null means absent
}

// Each case is parsed alone; toString must give back the input text exactly, so sorting by kind
// must not normalise it, e.g. "/nested/page.html" keeps its leading slash.
TEST(WindowSpecJson, UrlForms) {
  struct Case {
    const char* text;
    WindowUrl::Kind kind;
  };
  const Case cases[] = {
      {"https://app.example/", WindowUrl::Kind::External},
      {"http://localhost:8080/x", WindowUrl::Kind::External},
      {"hearth://localhost/index.html", WindowUrl::Kind::CustomScheme},
      {"index.html", WindowUrl::Kind::App},
      {"/nested/page.html", WindowUrl::Kind::App},
  };
  for (const auto& c : cases) {
    auto spec = WindowSpec::fromJson(json{{"url", c.text}});
    ASSERT_TRUE(spec.ok()) << c.text;
    EXPECT_EQ(spec->url.kind, c.kind) << c.text;
    EXPECT_EQ(spec->url.toString(), c.text) << c.text;
  }
}

TEST(WindowSpecJson, RejectsWrongTypesNamingTheKey) {
  struct Case {
    const char* json;
    const char* key;
  };
  const Case cases[] = {
      {R"({"width": "wide"})", "`width`"},
      {R"({"center": 1})", "`center`"},
      {R"({"title": false})", "`title`"},
      {R"({"theme": "blue"})", "`theme`"},
      {R"({"backgroundColor": [1, 2]})", "`backgroundColor`"},
      {R"({"backgroundColor": "#12345"})", "`backgroundColor`"},
      {R"({"dataStoreIdentifier": [1, 2, 3]})", "`dataStoreIdentifier`"},
      {R"({"proxyUrl": "not a url"})", "`proxyUrl`"},
      {R"({"preventOverflow": "yes"})", "`preventOverflow`"},
      {R"({"minHeight": [600]})", "`minHeight`"},
  };
  for (const auto& c : cases) {
    auto spec = WindowSpec::fromJson(json::parse(c.json));
    ASSERT_FALSE(spec.ok()) << c.json;
    // Only the backticked key is searched for, so the rest of each message may vary; a two-element
    // array and a five-digit string both fail under `backgroundColor`.
    EXPECT_NE(spec.error().find(c.key), std::string::npos) << spec.error();
  }
  // A top-level array is refused as a whole, with no key to name.
  EXPECT_FALSE(WindowSpec::fromJson(json::array()).ok());
}

}  // namespace
}  // namespace mv
