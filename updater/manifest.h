#pragma once
// The update service's answer. Static form: "platforms" maps platform keys to {"url", "signature"};
// dynamic form: top-level "url" and "signature" serve every platform.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "base/rfc3339.h"
#include "base/semver.h"
#include "base/url.h"

namespace mv::updater {

// Manifests keep their key order: the page receives the raw answer exactly as sent.
using OrderedJson = nlohmann::ordered_json;

struct PlatformEntry {
  Url url;
  std::string signature;
};

struct UpdateManifest {
  SemVer version;
  std::optional<std::string> notes;
  std::optional<DateTime> pub_date;
  // Static form, in the order received; absent for the dynamic form.
  std::optional<std::vector<std::pair<std::string, PlatformEntry>>> platforms;
  std::optional<Url> url;               // dynamic form only
  std::optional<std::string> signature;  // dynamic form only

  const PlatformEntry* findPlatform(std::string_view key) const;
};

// A response body read as JSON, remembering the first key an object repeats where the manifest reader
// cares (the manifest itself and each platform entry), since the JSON value keeps only one of them.
struct ManifestDocument {
  OrderedJson json;
  std::optional<std::string> duplicateField;  // "version" stands for "name" too
};

// The error is the JSON reader's message.
Result<ManifestDocument> parseManifestDocument(std::string_view body);

// The error is the reader's message: "missing field `version`", "duplicate field `version`", ...
Result<UpdateManifest> readUpdateManifest(const ManifestDocument& document);

}  // namespace mv::updater
