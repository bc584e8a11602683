/*
 * Reads the update service's answer in two passes. parseManifestDocument runs the JSON parser with
 * a callback feeding DuplicateWatch, which records the first repeated key at the manifest level or
 * inside a platform entry. readUpdateManifest rejects that repeat before turning the JSON into an
 * UpdateManifest. It treats null members as absent and accepts "name" for "version". It takes the
 * static form whenever "platforms" is present, and otherwise requires top-level "url" and
 * "signature".
 */
#include "updater/manifest.h"

#include <set>

#include "updater/json_describe.h"

namespace mv::updater {
namespace {

// Tracks the open containers while parsing, to see repeated keys in the objects that matter.
struct DuplicateWatch {
  struct Frame {
    bool object = false;
    std::set<std::string> keys;
    std::string lastKey;
  };
  // One frame per open object or array; stack[0] is the outermost container and back() the one
  // being parsed.
  std::vector<Frame> stack;
  // Only the first watched repeat is kept; later repeats are ignored.
  std::optional<std::string> first;

  // Depth 3 with the outer key "platforms" and an object at depth 2 is one entry of the platforms
  // map. stack[0].lastKey is still "platforms" while that member's value is open.
  bool watched() const {
    if (stack.size() == 1) return true;  // the manifest
    // {"platforms": {"key": {<entry>}}}
    return stack.size() == 3 && stack[0].lastKey == "platforms" && stack[1].object;
  }

  void key(const std::string& name) {
    Frame& top = stack.back();
    const bool manifestLevel = stack.size() == 1;
    // At the manifest level "name" is recorded as "version", so a manifest holding both keys
    // reports a duplicate "version".
    const std::string canonical = manifestLevel && name == "name" ? "version" : name;
    top.lastKey = name;
    // Keys are recorded at every depth; watched() only decides whether a repeat is reported.
    if (!top.keys.insert(canonical).second && !first && watched()) first = canonical;
  }
};

Result<std::string> readString(const OrderedJson& value) {
  if (!value.is_string()) return fail(typeMismatch(value, "a string"));
  return value.get<std::string>();
}

Result<Url> readUrl(const OrderedJson& value) {
  auto text = readString(value);
  if (!text) return fail(std::move(text).error());
  return Url::parse(*text);
}

// A null member reads as missing, so "notes": null leaves notes empty and "url": null fails as not
// set.
const OrderedJson* member(const OrderedJson& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

Result<PlatformEntry> readPlatformEntry(const OrderedJson& value) {
  if (!value.is_object()) return fail(typeMismatch(value, "struct PlatformEntry"));
  const OrderedJson* url = member(value, "url");
  if (!url) return fail("missing field `url`");
  auto parsedUrl = readUrl(*url);
  if (!parsedUrl) return fail(std::move(parsedUrl).error());
  const OrderedJson* signature = member(value, "signature");
  if (!signature) return fail("missing field `signature`");
  auto text = readString(*signature);
  if (!text) return fail(std::move(text).error());
  return PlatformEntry{std::move(*parsedUrl), std::move(*text)};
}

}  // namespace

// A linear scan in document order that returns the first entry with that key; nullptr for the
// dynamic form.
const PlatformEntry* UpdateManifest::findPlatform(std::string_view key) const {
  if (!platforms) return nullptr;
  for (const auto& [name, entry] : *platforms)
    if (name == key) return &entry;
  return nullptr;
}

Result<ManifestDocument> parseManifestDocument(std::string_view body) {
  DuplicateWatch watch;
  // The callback only observes and returns true, so every value is kept. Start events push a frame
  // and end events pop one, keeping the stack depth equal to the nesting.
  auto callback = [&watch](int, OrderedJson::parse_event_t event, OrderedJson& parsed) {
    using E = OrderedJson::parse_event_t;
    switch (event) {
      case E::object_start: watch.stack.push_back({true, {}, {}}); break;
      case E::array_start: watch.stack.push_back({false, {}, {}}); break;
      case E::object_end:
      case E::array_end:
        if (!watch.stack.empty()) watch.stack.pop_back();
        break;
      case E::key:
        if (!watch.stack.empty() && parsed.is_string()) watch.key(parsed.get<std::string>());
        break;
      case E::value: break;
    }
    return true;
  };
  ManifestDocument doc;
  try {
    // Parse errors arrive as exceptions, and their what() text becomes the failure.
    doc.json = OrderedJson::parse(body.begin(), body.end(), callback);
  } catch (const OrderedJson::exception& e) {
    return fail(std::string(e.what()));
  }
  doc.duplicateField = watch.first;
  return doc;
}

Result<UpdateManifest> readUpdateManifest(const ManifestDocument& document) {
  if (document.duplicateField) return fail("duplicate field `" + *document.duplicateField + "`");
  const OrderedJson& json = document.json;
  if (!json.is_object()) return fail(typeMismatch(json, "struct UpdateManifest"));

  const OrderedJson* version = member(json, "version");
  // "name" is read only when "version" is absent or null.
  if (!version) version = member(json, "name");
  if (!version) return fail("missing field `version`");
  auto versionText = readString(*version);
  if (!versionText) return fail(std::move(versionText).error());
  std::string_view stripped = *versionText;
  while (stripped.starts_with('v')) stripped.remove_prefix(1);
  auto parsedVersion = SemVer::parse(stripped);
  if (!parsedVersion) return fail(std::move(parsedVersion).error());

  UpdateManifest manifest{std::move(*parsedVersion), {}, {}, {}, {}, {}};
  if (const OrderedJson* notes = member(json, "notes")) {
    auto text = readString(*notes);
    if (!text) return fail(std::move(text).error());
    manifest.notes = std::move(*text);
  }
  if (const OrderedJson* date = member(json, "pub_date")) {
    auto text = readString(*date);
    if (!text) return fail(std::move(text).error());
    auto parsed = rfc3339::parse(*text);
    if (!parsed) return fail("invalid value for `pub_date`: " + parsed.error());
    manifest.pub_date = *parsed;
  }

  // With "platforms" present, the top-level "url" and "signature" are never read. Entries keep
  // document order because OrderedJson iterates in insertion order.
  if (const OrderedJson* platforms = member(json, "platforms")) {
    if (!platforms->is_object()) return fail(typeMismatch(*platforms, "a map"));
    manifest.platforms.emplace();
    for (const auto& [key, value] : platforms->items()) {
      auto entry = readPlatformEntry(value);
      // The first malformed entry fails the whole manifest.
      if (!entry) return fail(std::move(entry).error());
      manifest.platforms->emplace_back(key, std::move(*entry));
    }
    return manifest;
  }

  const OrderedJson* url = member(json, "url");
  if (!url) return fail("the `url` field was not set on the updater response");
  auto parsedUrl = readUrl(*url);
  if (!parsedUrl) return fail(std::move(parsedUrl).error());
  const OrderedJson* signature = member(json, "signature");
  if (!signature) return fail("the `signature` field was not set on the updater response");
  auto text = readString(*signature);
  if (!text) return fail(std::move(text).error());
  manifest.url = std::move(*parsedUrl);
  manifest.signature = std::move(*text);
  return manifest;
}

}  // namespace mv::updater
