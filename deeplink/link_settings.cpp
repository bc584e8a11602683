/*
 * Checks the deep-link configuration JSON against the expected shape and fills LinkSettings,
 * stopping at the first mismatch with a message that names the key, the expected kind and the kind
 * found. parseLinkSettings accepts the object form or the array form and hands the mobile list and
 * desktop entries to readHost and readProtocol. Both read fields through member(), which tries
 * alternative spellings such as "pathPrefix" and "path-prefix" in order.
 */
#include "deeplink/link_settings.h"

#include <array>
#include <initializer_list>
#include <string_view>

namespace mv::deeplink {

namespace {

using Json = nlohmann::ordered_json;

// Signed, unsigned and floating numbers, and any type not listed, fall to the default and are
// reported as "a number".
std::string kindOf(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    default: return "a number";
  }
}

// Example: key "host", value 5, expected "a string" gives "`host`: expected a string, found a
// number".
std::string wrongType(std::string_view key, const Json& v, std::string_view expected) {
  return "`" + std::string(key) + "`: expected " + std::string(expected) + ", found " + kindOf(v);
}

// The first of the given spellings that is present.
const Json* member(const Json& object, std::initializer_list<std::string_view> names) {
  for (auto name : names) {
    auto it = object.find(name);
    if (it != object.end()) return &*it;
  }
  return nullptr;
}

// An absent key leaves out untouched, so defaults such as AssociatedHost::scheme survive. A
// present list replaces the old contents through clear(). Errors use the first spelling even when
// an alias matched, so "path-prefix": 1 is reported as `pathPrefix`.
Status readStrings(const Json& object, std::initializer_list<std::string_view> names,
                   std::vector<std::string>& out) {
  const Json* v = member(object, names);
  if (v == nullptr) return {};
  auto key = *names.begin();
  if (!v->is_array()) return fail(wrongType(key, *v, "a list of strings"));
  out.clear();
  for (const auto& item : *v) {
    if (!item.is_string()) return fail(wrongType(key, item, "a string"));
    out.push_back(item.get<std::string>());
  }
  return {};
}

// Only "host" is required; a missing "scheme" keeps the default of https then http.
Result<AssociatedHost> readHost(const Json& v) {
  if (!v.is_object()) return fail(wrongType("mobile", v, "an object"));
  AssociatedHost host;
  if (auto s = readStrings(v, {"scheme"}, host.scheme); !s) return fail(s.error());
  const Json* name = member(v, {"host"});
  if (name == nullptr) return fail("missing field `host`");
  if (!name->is_string()) return fail(wrongType("host", *name, "a string"));
  host.host = name->get<std::string>();
  if (auto at = host.host.find("://"); at != std::string::npos)
    return fail(hostWithSchemeText(host.host, host.host.substr(0, at)));
  if (auto s = readStrings(v, {"path"}, host.path); !s) return fail(s.error());
  if (auto s = readStrings(v, {"pathPattern", "path-pattern"}, host.pathPattern); !s) return fail(s.error());
  if (auto s = readStrings(v, {"pathPrefix", "path-prefix"}, host.pathPrefix); !s) return fail(s.error());
  if (auto s = readStrings(v, {"pathSuffix", "path-suffix"}, host.pathSuffix); !s) return fail(s.error());
  // A null appLink fails as a wrong type here, whereas name and role treat null as absent.
  if (const Json* appLink = member(v, {"appLink", "app-link"})) {
    if (!appLink->is_boolean()) return fail(wrongType("appLink", *appLink, "a boolean"));
    host.appLink = appLink->get<bool>();
  }
  return host;
}

// Null or absent gives an empty optional. Matching is exact and case-sensitive, so "editor" fails
// with the list of allowed variants.
Result<std::optional<ProtocolEntry::Role>> readRole(const Json* v) {
  if (v == nullptr || v->is_null()) return std::optional<ProtocolEntry::Role>{};
  static constexpr std::array<std::pair<std::string_view, ProtocolEntry::Role>, 5> roles{{
      {"Editor", ProtocolEntry::Role::Editor},
      {"Viewer", ProtocolEntry::Role::Viewer},
      {"Shell", ProtocolEntry::Role::Shell},
      {"QLGenerator", ProtocolEntry::Role::QLGenerator},
      {"None", ProtocolEntry::Role::None},
  }};
  if (!v->is_string()) return fail(wrongType("role", *v, "a string"));
  const auto& text = v->get_ref<const std::string&>();
  for (const auto& [name, role] : roles)
    if (name == text) return std::optional(role);
  return fail("unknown variant `" + text + "`, expected one of `Editor`, `Viewer`, `Shell`, `QLGenerator`, `None`");
}

Result<ProtocolEntry> readProtocol(const Json& v) {
  if (!v.is_object()) return fail(wrongType("desktop", v, "an object"));
  ProtocolEntry entry;
  if (auto s = readStrings(v, {"schemes"}, entry.schemes); !s) return fail(s.error());
  if (auto s = readStrings(v, {"domains"}, entry.domains); !s) return fail(s.error());
  if (const Json* name = member(v, {"name"}); name != nullptr && !name->is_null()) {
    if (!name->is_string()) return fail(wrongType("name", *name, "a string"));
    entry.name = name->get<std::string>();
  }
  auto role = readRole(member(v, {"role"}));
  if (!role) return fail(role.error());
  entry.role = *role;
  return entry;
}

// Each host is appended to out.mobile. Only absence is tolerated; null fails as "expected a list".
Status readMobile(const Json* v, LinkSettings& out) {
  if (v == nullptr) return {};
  if (!v->is_array()) return fail(wrongType("mobile", *v, "a list"));
  for (const auto& item : *v) {
    auto host = readHost(item);
    if (!host) return fail(host.error());
    out.mobile.push_back(std::move(*host));
  }
  return {};
}

// Entries are collected locally, so out.desktop is set only when every entry parses. A single
// object is stored as a one-element list. Null or absent leaves desktop unset, while [] gives an
// engaged empty list.
Status readDesktop(const Json* v, LinkSettings& out) {
  if (v == nullptr || v->is_null()) return {};
  std::vector<ProtocolEntry> entries;
  if (v->is_array()) {
    for (const auto& item : *v) {
      auto entry = readProtocol(item);
      if (!entry) return fail(entry.error());
      entries.push_back(std::move(*entry));
    }
  } else {
    auto entry = readProtocol(*v);
    if (!entry) return fail(entry.error());
    entries.push_back(std::move(*entry));
  }
  out.desktop = std::move(entries);
  return {};
}

}  // namespace

std::string hostWithSchemeText(const std::string& host, const std::string& scheme) {
  return "host `" + host + "` cannot start with a scheme, please remove the `" + scheme + "://` prefix";
}

Result<std::optional<LinkSettings>> parseLinkSettings(const nlohmann::ordered_json& value) {
  // Null gives an engaged result holding no settings, which differs from {}, which gives default
  // settings.
  if (value.is_null()) return std::optional<LinkSettings>{};
  LinkSettings settings;
  if (value.is_object()) {
    if (auto s = readMobile(member(value, {"mobile"}), settings); !s) return fail(s.error());
    if (auto s = readDesktop(member(value, {"desktop"}), settings); !s) return fail(s.error());
  } else if (value.is_array()) {
    // Field order; trailing fields may be left out and take their defaults.
    if (value.size() > 2)
      return fail("invalid length " + std::to_string(value.size()) + ", expected 2 elements in a list");
    // Example: [[]] reads an empty mobile list and leaves desktop unset, and [] reads neither
    // field.
    if (value.size() > 0)
      if (auto s = readMobile(&value[0], settings); !s) return fail(s.error());
    if (value.size() > 1)
      if (auto s = readDesktop(&value[1], settings); !s) return fail(s.error());
  } else {
    // Strings, numbers and booleans at the top level fail here under the name "deep-link".
    return fail(wrongType("deep-link", value, "an object or a list"));
  }
  return std::optional(std::move(settings));
}

}  // namespace mv::deeplink
