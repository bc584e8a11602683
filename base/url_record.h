#pragma once
// The parser's working form of a URL: owned components, filled by the basic URL parser and turned
// into a Url (one serialized string) at the end. URL patterns use it to canonicalize one component.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/url.h"

namespace mv::url {

struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  bool hasHost = false;
  std::string host;  // serialized
  std::optional<uint16_t> port;
  bool opaquePath = false;
  std::string path;  // opaque path, or each segment written as "/" + segment
  bool hasQuery = false;
  std::string query;
  bool hasFragment = false;
  std::string fragment;

  bool special() const;
  bool includesCredentials() const { return !username.empty() || !password.empty(); }
};

enum class State {
  None,
  SchemeStart, Scheme, NoScheme, SpecialRelativeOrAuthority, PathOrAuthority, Relative, RelativeSlash,
  SpecialAuthoritySlashes, SpecialAuthorityIgnoreSlashes, Authority, Host, Hostname, Port, File,
  FileSlash, FileHost, PathStart, Path, OpaquePath, Query, Fragment,
};

// The default port of a special scheme, -1 for "file" or a non-special scheme.
int defaultPort(std::string_view scheme);
bool isSpecialScheme(std::string_view scheme);

// The basic URL parser. With a state override it changes `url` in place (as the setters do) and
// returns false on failure; without one, `url` must be empty and receives the result.
bool basicParse(std::string_view input, const Url* base, UrlRecord& url, State stateOverride = State::None);

UrlRecord toRecord(const Url& url);
Url fromRecord(const UrlRecord& record);

}  // namespace mv::url
