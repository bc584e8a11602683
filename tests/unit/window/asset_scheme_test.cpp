#include "window/asset_scheme.h"

#include <gtest/gtest.h>

#include "src/config/shell_config.h"

namespace mv {
namespace {

std::string headerOf(const platform::SchemeResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return "<absent>";
}

std::string bodyOf(const platform::SchemeResponse& response) { return {response.body.begin(), response.body.end()}; }

TEST(AssetScheme, EveryPathFallsBackToTheEmbeddedDocument) {
  const auto document = embeddedDocument("/index.html");
  ASSERT_TRUE(document.has_value());
  for (const char* url : {"hearth://localhost/", "hearth://localhost", "hearth://localhost/index.html",
                          "hearth://localhost/missing", "hearth://localhost/x?y#z", "hearth://localhost/a/b/"}) {
    SCOPED_TRACE(url);
    const auto response = serveAsset(url, embeddedDocument, "https://app.morvelant.de");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(headerOf(response, "Content-Type"), "text/html");
    EXPECT_EQ(headerOf(response, "Access-Control-Allow-Origin"), "https://app.morvelant.de");
    EXPECT_EQ(headerOf(response, "Content-Security-Policy"), "<absent>");
    EXPECT_EQ(bodyOf(response), *document);
  }
}

TEST(AssetScheme, FallbackOrderAndPercentDecoding) {
  std::vector<std::string> asked;
  const DocumentLookup lookup = [&asked](std::string_view path) -> std::optional<std::string> {
    asked.emplace_back(path);
    if (path == "/a b/index.html") return "dir";
    if (path == "/page.html") return "page";
    if (path == "/style.css") return "body{}";
    return std::nullopt;
  };
  auto response = serveAsset("hearth://localhost/a%20b?q=1", lookup, "null");
  EXPECT_EQ(bodyOf(response), "dir");
  EXPECT_EQ(asked, (std::vector<std::string>{"/a b", "/a b.html", "/a b/index.html"}));
  EXPECT_EQ(bodyOf(serveAsset("hearth://localhost/page", lookup, "null")), "page");
  response = serveAsset("hearth://localhost/style.css#x", lookup, "null");
  EXPECT_EQ(headerOf(response, "Content-Type"), "text/css");
}

TEST(AssetScheme, NoDocumentAtAllIs500WithThePath) {
  const DocumentLookup none = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
  const auto response = serveAsset("hearth://localhost/x%2Fy?z", none, "hearth://localhost");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(headerOf(response, "Content-Type"), "text/plain");
  EXPECT_EQ(headerOf(response, "Access-Control-Allow-Origin"), "hearth://localhost");
  EXPECT_EQ(bodyOf(response), "asset not found: /x/y");
}

TEST(AssetScheme, ContentTypeFromPathThenContent) {
  EXPECT_EQ(assetContentType("/a.js", ""), "text/javascript");
  EXPECT_EQ(assetContentType("/a.svg", "<svg/>"), "image/svg+xml");
  EXPECT_EQ(assetContentType("/noext", "  <!doctype html>"), "text/html");
  EXPECT_EQ(assetContentType("/noext", "\x89PNG"), "application/octet-stream");
}

TEST(WindowOrigin, SchemeHostAndExplicitPort) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"https://app.morvelant.de/", "https://app.morvelant.de"},
      {"https://app.morvelant.de", "https://app.morvelant.de"},
      {"https://127.0.0.1:8443/page.html?x#y", "https://127.0.0.1:8443"},
      {"hearth://localhost/index.html", "hearth://localhost"},
      {"https://user:pw@host:1/x", "https://host:1"},
      {"data:text/html,<p>hi</p>", "null"},
      {"about:blank", "null"},
      {"file:///tmp/x.html", "null"},
  };
  for (const auto& [url, origin] : cases) EXPECT_EQ(windowOrigin(url), origin) << url;
}

}  // namespace
}  // namespace mv
