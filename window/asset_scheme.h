#pragma once
// The local asset scheme "hearth": serves the embedded documents at hearth://localhost/.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/scheme.h"

namespace mv {

inline constexpr std::string_view kAssetScheme = "hearth";
inline constexpr std::string_view kAssetRoot = "hearth://localhost/";

// Looks an embedded document up by its path ("/index.html"); nullopt when there is none.
using DocumentLookup = std::function<std::optional<std::string>(std::string_view path)>;

// The answer for one request URL: the document or its fallbacks (path + ".html", path + "/index.html",
// "/index.html") with status 200, else 500 "asset not found: {path}". Both carry
// "Access-Control-Allow-Origin" = windowOrigin.
platform::SchemeResponse serveAsset(std::string_view requestUrl, const DocumentLookup& lookup,
                                    std::string_view windowOrigin);

// The content type for a document, from its path and, failing that, its first bytes.
std::string assetContentType(std::string_view path, std::string_view content);

// The origin that the asset scheme allows for a window showing `url`: "null" for data URLs and URLs
// without a host, else scheme://host[:port].
std::string windowOrigin(std::string_view url);

}  // namespace mv
