/*
 * Answers requests on the local asset scheme. serveAsset takes the path from the request URL,
 * decodes it and tries a fixed list of candidate paths through the lookup. It labels the document
 * it finds with assetContentType. windowOrigin computes the value that responses send as
 * Access-Control-Allow-Origin.
 */
#include "window/asset_scheme.h"

#include <array>
#include <utility>

#include "base/url_percent.h"

namespace mv {
namespace {

// The path of a request URL without query and fragment; "" for the root.
std::string_view requestPath(std::string_view url) {
  const auto cut = url.find_first_of("?#");
  if (cut != std::string_view::npos) url = url.substr(0, cut);
  const auto schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return url;
  const auto pathStart = url.find('/', schemeEnd + 3);
  return pathStart == std::string_view::npos ? std::string_view() : url.substr(pathStart);
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

std::string assetContentType(std::string_view path, std::string_view content) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kByExtension{{
      {".html", "text/html"},         {".htm", "text/html"},          {".js", "text/javascript"},
      {".mjs", "text/javascript"},    {".css", "text/css"},           {".json", "application/json"},
      {".svg", "image/svg+xml"},      {".png", "image/png"},          {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},        {".gif", "image/gif"},          {".webp", "image/webp"},
      {".ico", "image/x-icon"},       {".wasm", "application/wasm"},  {".txt", "text/plain"},
      {".woff2", "font/woff2"},
  }};
  // Extensions are compared case-sensitively and the first match wins, so ".PNG" falls through to
  // content sniffing.
  for (const auto& [extension, type] : kByExtension) {
    if (endsWith(path, extension)) return std::string(type);
  }
  const auto start = content.find_first_not_of(" \t\r\n");
  // Content whose first non-whitespace byte is '<' is taken for HTML; anything else, empty content
  // included, is octet-stream.
  if (start != std::string_view::npos && content[start] == '<') return "text/html";
  return "application/octet-stream";
}

platform::SchemeResponse serveAsset(std::string_view requestUrl, const DocumentLookup& lookup,
                                    std::string_view windowOrigin) {
  std::string path = url::percentDecode(requestPath(requestUrl));
  // An empty or root path serves the index, and a missing leading slash is added, so the lookup
  // always sees paths starting with '/'.
  if (path.empty() || path == "/") path = "/index.html";
  if (path.front() != '/') path.insert(path.begin(), '/');

  const std::string trimmed = endsWith(path, "/") ? path.substr(0, path.size() - 1) : path;
  // For "/docs/", trimmed is "/docs", giving "/docs/", "/docs.html", "/docs/index.html" and
  // "/index.html". The last candidate makes any unknown path fall back to the index when it
  // exists.
  const std::array<std::string, 4> candidates{path, trimmed + ".html", trimmed + "/index.html", "/index.html"};
  for (const auto& candidate : candidates) {
    if (auto document = lookup(candidate)) {
      platform::SchemeResponse response;
      response.status = 200;
      // The type comes from the candidate that matched, so "/about" served as "/about.html" is
      // text/html.
      response.headers = {{"Content-Type", assetContentType(candidate, *document)},
                          {"Access-Control-Allow-Origin", std::string(windowOrigin)}};
      response.body = bytesOf(*document);
      return response;
    }
  }
  platform::SchemeResponse response;
  // Reached only when even "/index.html" is missing.
  response.status = 500;
  response.headers = {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", std::string(windowOrigin)}};
  response.body = bytesOf("asset not found: " + path);
  return response;
}

std::string windowOrigin(std::string_view url) {
  const auto schemeEnd = url.find("://");
  // A URL without "://" or starting with "data:" gets the opaque origin "null".
  if (schemeEnd == std::string_view::npos || url.substr(0, 5) == "data:") return "null";
  const std::string_view rest = url.substr(schemeEnd + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  if (authority.empty()) return "null";
  return std::string(url.substr(0, schemeEnd)) + "://" + std::string(authority);
}

}  // namespace mv
