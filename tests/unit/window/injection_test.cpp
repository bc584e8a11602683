/*
 * Checks the script list that buildInjectionList assembles for a webview, the escaping done by
 * metadataScript, how WindowManager::resolveUrl maps each kind of window URL, and how
 * windowOptions turns a spec and a monitor into sizes, limits and a centred position.
 */
#include "window/injection.h"

#include <gtest/gtest.h>

#include "window/window_manager.h"

namespace mv {
namespace {

TEST(InjectionList, FixedOrderWithTheSlotsFilled) {
  InjectionSources sources{"/*transport*/", "/*core*/", {"/*group a*/", "/*group b*/"}};
  // With every slot filled the list has eight entries, each marked for the main frame only: the
  // two built-in scripts, the transport, the metadata for these labels, the core, the groups in
  // their given order, then the window's own scripts.
  const auto list = buildInjectionList(sources, "main", "main", {"/*own*/"}, false);
  std::vector<std::string> texts;
  for (const auto& script : list) {
    EXPECT_TRUE(script.mainFrameOnly);
    texts.push_back(script.source);
  }
  ASSERT_EQ(texts.size(), 8u);
  EXPECT_EQ(texts[0], postMessageShimScript());
  EXPECT_EQ(texts[1], bootstrapScript());
  EXPECT_EQ(texts[2], "/*transport*/");
  EXPECT_EQ(texts[3], metadataScript("main", "main"));
  EXPECT_EQ(texts[4], "/*core*/");
  EXPECT_EQ(texts[5], "/*group a*/");
  EXPECT_EQ(texts[6], "/*group b*/");
  EXPECT_EQ(texts[7], "/*own*/");
}

TEST(InjectionList, EmptySlotsAreLeftOutAndZoomKeysComeLast) {
  // Empty sources and no own scripts leave four entries, so the metadata sits third and the zoom
  // script, switched on by the last argument, comes right after it.
  const auto list = buildInjectionList({}, "main", "main", {}, true);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[2].source, metadataScript("main", "main"));
  EXPECT_EQ(list[3].source, zoomKeyScript());
}

TEST(InjectionList, LabelsAreWrittenAsJsonStringLiterals) {
  // Only the double quote gets a backslash; the apostrophe and the closing script tag pass through
  // as written.
  const auto script = metadataScript("a'b\"c</script>", "w");
  EXPECT_NE(script.find(R"(label: "a'b\"c</script>")"), std::string::npos) << script;
  EXPECT_NE(script.find(R"(currentWebview: { label: "w" })"), std::string::npos) << script;
}

TEST(WindowUrl, ExternalAppPathAndDataUrls) {
  WindowSpec spec;
  spec.url = WindowUrl::app("index.html");
  EXPECT_EQ(*WindowManager::resolveUrl(spec), "hearth://localhost/");
  spec.url = WindowUrl::app("settings/page.html");
  EXPECT_EQ(*WindowManager::resolveUrl(spec), "hearth://localhost/settings/page.html");
  spec.url = WindowUrl::fromString("https://app.morvelant.de/");
  EXPECT_EQ(*WindowManager::resolveUrl(spec), "https://app.morvelant.de/");
  spec.url = WindowUrl::fromString("data:text/html,<p>x</p>");
  const auto refused = WindowManager::resolveUrl(spec);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "data URLs are not supported without the `webview-data-url` feature.");
}

TEST(WindowOptions, ShippedWindowIsCentredWithItsMinimum) {
  WindowSpec spec;
  spec.width = 1280;
  spec.height = 800;
  spec.minWidth = 900;
  spec.minHeight = 600;
  spec.center = true;
  spec.title = "Morvelant";
  platform::Monitor monitor;
  monitor.workArea = {{0, 0}, {1920, 1080}};
  const auto options = WindowManager::windowOptions(spec, monitor);
  EXPECT_EQ(options.title, "Morvelant");
  EXPECT_EQ(options.innerSize.width, 1280);
  EXPECT_EQ(options.innerSize.height, 800);
  ASSERT_TRUE(options.minInnerSize.has_value());
  EXPECT_EQ(options.minInnerSize->width, 900);
  EXPECT_EQ(options.minInnerSize->height, 600);
  EXPECT_FALSE(options.maxInnerSize.has_value());
  ASSERT_TRUE(options.position.has_value());
  // Centring on a 1920 by 1080 work area gives (1920 - 1280) / 2 = 320 and (1080 - 800) / 2 = 140.
  EXPECT_EQ(*options.position, (platform::PhysicalPosition{320, 140}));
}

}  // namespace
}  // namespace mv
