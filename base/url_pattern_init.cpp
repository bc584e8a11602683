/*
 * Builds the component dictionary of a URL pattern and canonicalizes its values. A constructor
 * string is split by ConstructorStringParser, a state machine over lenient tokens that records
 * each component as the raw text from the token where it began to the token that ends it. A JSON
 * dictionary is read by initFromJson. processInit then fills components from a base URL and
 * resolves relative pathnames. For URL input it also runs each given value through its
 * canonicalize function, which reuses the URL parser on a throwaway record started in the matching
 * state.
 */
#include "base/url_pattern_init.h"

#include "base/url.h"
#include "base/url_pattern_parser.h"
#include "base/url_pattern_regex.h"
#include "base/url_percent.h"
#include "base/url_record.h"

namespace mv::urlpattern {
namespace {

constexpr const char* kBadComponent = "invalid pattern: bad component";

bool isSpecialSchemeName(std::string_view s) { return url::isSpecialScheme(s); }

// Whether the compiled protocol pattern matches one of the special schemes.
Result<bool> protocolMatchesSpecialScheme(std::string_view protocolPattern) {
  // The protocol is parsed as a pattern, with canonicalizeProtocol as the encoder, turned into a
  // regular expression and tried against the six special schemes. The first match returns true, so
  // "http{s}?" counts as special because it matches "http".
  auto parts = parsePatternString(protocolPattern, kDefaultOptions, [](std::string_view v) { return canonicalizeProtocol(v); });
  if (!parts) return fail(parts.error());
  std::vector<std::string> names;
  auto regex = PatternRegex::compile(generateRegexp(*parts, kDefaultOptions, names), false);
  if (!regex) return fail(regex.error());
  for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"})
    if (regex->match(scheme, nullptr)) return true;
  return false;
}

// Splits a constructor string ("https://*.example.com/:id?q#h") into dictionary components, on
// lenient tokens so that the pieces keep their pattern syntax.
class ConstructorStringParser {
 public:
  // input_ is a view, and the tokens are views into it too, so the caller's string must outlive
  // the parser.
  explicit ConstructorStringParser(std::string_view input) : input_(input) {}

  Result<PatternInit> run() {
    auto tokens = tokenize(input_, TokenizePolicy::Lenient);
    if (!tokens) return fail(tokens.error());
    tokens_ = std::move(*tokens);
    while (tokenIndex_ < tokens_.size()) {
      // Each step advances one token unless rewind or changeState sets the increment to zero, in
      // which case the index they set is used as is.
      tokenIncrement_ = 1;
      if (tokens_[tokenIndex_].type == TokenType::End) {
        // Reaching the end still in Init means no literal ':' was seen, so there is no protocol.
        // The string is rescanned from its first token as a pathname, or as search or hash when it
        // starts with '?' or '#'. Example: "/books/:id" becomes only a pathname.
        if (state_ == State::Init) {
          rewind();
          if (isHashPrefix()) changeState(State::Hash, 1);
          else if (isSearchPrefix()) changeState(State::Search, 1);
          else changeState(State::Pathname, 0);
          tokenIndex_ += tokenIncrement_;
          continue;
        }
        // No '@' and no path, search or hash delimiter followed the "//", so the whole authority
        // is rescanned as a hostname, possibly followed by a port.
        if (state_ == State::Authority) {
          rewindAndSetState(State::Hostname);
          tokenIndex_ += tokenIncrement_;
          continue;
        }
        // Moving to Done records whatever component was being read when the input ran out.
        changeState(State::Done, 0);
        break;
      }
      // Inside "{...}" groups every token is skipped, so a '/', ':' or '?' within a group never
      // changes state. The closing '}' still falls through to the switch.
      if (tokens_[tokenIndex_].type == TokenType::Open) {
        ++groupDepth_;
        tokenIndex_ += tokenIncrement_;
        continue;
      }
      if (groupDepth_ > 0) {
        if (tokens_[tokenIndex_].type == TokenType::Close) {
          --groupDepth_;
        } else {
          tokenIndex_ += tokenIncrement_;
          continue;
        }
      }
      switch (state_) {
        case State::Init:
          // A literal ':' means the text so far was a protocol, so the scan restarts from the
          // first token in Protocol state.
          if (isNonSpecialPatternChar(tokenIndex_, ":")) rewindAndSetState(State::Protocol);
          break;
        case State::Protocol:
          if (isNonSpecialPatternChar(tokenIndex_, ":")) {
            // The text before ':' is the protocol pattern. A following "//" skips three tokens
            // into the authority. Without it, a special scheme still gets an authority, so
            // "https:example.com" has a hostname. Any other scheme goes straight to the pathname,
            // as in "data:text/plain".
            auto special = protocolMatchesSpecialScheme(makeComponentString());
            if (!special) return fail(special.error());
            protocolMatchesSpecial_ = *special;
            State next = State::Pathname;
            size_t skip = 1;
            if (isNonSpecialPatternChar(tokenIndex_ + 1, "/") && isNonSpecialPatternChar(tokenIndex_ + 2, "/")) {
              next = State::Authority;
              skip = 3;
            } else if (protocolMatchesSpecial_) {
              next = State::Authority;
            }
            changeState(next, skip);
          }
          break;
        case State::Authority:
          // Authority only looks ahead. An '@' means credentials come first, so the span is
          // rescanned as a username; a path, search or hash delimiter means there are none, so it
          // is rescanned as a hostname.
          if (isNonSpecialPatternChar(tokenIndex_, "@")) rewindAndSetState(State::Username);
          else if (isNonSpecialPatternChar(tokenIndex_, "/") || isSearchPrefix() || isHashPrefix())
            rewindAndSetState(State::Hostname);
          break;
        case State::Username:
          if (isNonSpecialPatternChar(tokenIndex_, ":")) changeState(State::Password, 1);
          else if (isNonSpecialPatternChar(tokenIndex_, "@")) changeState(State::Hostname, 1);
          break;
        case State::Password:
          if (isNonSpecialPatternChar(tokenIndex_, "@")) changeState(State::Hostname, 1);
          break;
        case State::Hostname:
          // Brackets are counted so that the colons of an IPv6 literal such as "[::1]:8080" do not
          // start the port; only the colon after the ']' does.
          if (isNonSpecialPatternChar(tokenIndex_, "[")) ++ipv6BracketDepth_;
          else if (isNonSpecialPatternChar(tokenIndex_, "]")) --ipv6BracketDepth_;
          else if (isNonSpecialPatternChar(tokenIndex_, ":") && ipv6BracketDepth_ == 0) changeState(State::Port, 1);
          else if (isNonSpecialPatternChar(tokenIndex_, "/")) changeState(State::Pathname, 0);
          else if (isSearchPrefix()) changeState(State::Search, 1);
          else if (isHashPrefix()) changeState(State::Hash, 1);
          break;
        case State::Port:
          if (isNonSpecialPatternChar(tokenIndex_, "/")) changeState(State::Pathname, 0);
          else if (isSearchPrefix()) changeState(State::Search, 1);
          else if (isHashPrefix()) changeState(State::Hash, 1);
          break;
        case State::Pathname:
          if (isSearchPrefix()) changeState(State::Search, 1);
          else if (isHashPrefix()) changeState(State::Hash, 1);
          break;
        case State::Search:
          if (isHashPrefix()) changeState(State::Hash, 1);
          break;
        case State::Hash:
        case State::Done:
          break;
      }
      tokenIndex_ += tokenIncrement_;
    }
    // A pattern that names a host but no port gets an empty port instead of leaving the port open.
    if (result_.has(kHostname) && !result_.has(kPort)) result_.components[kPort] = "";
    return std::move(result_);
  }

 private:
  enum class State { Init, Protocol, Authority, Username, Password, Hostname, Port, Pathname, Search, Hash, Done };

  static int componentOf(State s) {
    switch (s) {
      case State::Protocol: return kProtocol;
      case State::Username: return kUsername;
      case State::Password: return kPassword;
      case State::Hostname: return kHostname;
      case State::Port: return kPort;
      case State::Pathname: return kPathname;
      case State::Search: return kSearch;
      case State::Hash: return kHash;
      default: return -1;
    }
  }

  // Indexes past the end fall back to the last token, which tokenize always makes the End token,
  // so lookahead such as tokenIndex_ + 2 cannot overrun.
  const Token& safeToken(size_t index) const { return index < tokens_.size() ? tokens_[index] : tokens_.back(); }

  // Only literal characters count. A ':' that began a name token carries the name as its value,
  // and so never matches here.
  bool isNonSpecialPatternChar(size_t index, std::string_view value) const {
    const Token& t = safeToken(index);
    if (t.value != value) return false;
    return t.type == TokenType::Char || t.type == TokenType::EscapedChar || t.type == TokenType::InvalidChar;
  }
  bool isHashPrefix() const { return isNonSpecialPatternChar(tokenIndex_, "#"); }
  // '?' tokenizes as a modifier, so it is taken as the search delimiter unless it follows
  // something it could modify: a name, a regexp, a group close or an asterisk. In "/:id?x" the '?'
  // makes id optional; in "/page?x" it starts the search.
  bool isSearchPrefix() const {
    if (isNonSpecialPatternChar(tokenIndex_, "?")) return true;
    if (tokens_[tokenIndex_].value != "?") return false;
    if (tokenIndex_ == 0) return true;
    const Token& previous = safeToken(tokenIndex_ - 1);
    return !(previous.type == TokenType::Name || previous.type == TokenType::Regexp ||
             previous.type == TokenType::Close || previous.type == TokenType::Asterisk);
  }

  // Token indexes are byte offsets into input_, so the component is the raw text from the
  // component's first token up to, but not including, the current token.
  std::string makeComponentString() const {
    const Token& token = tokens_[tokenIndex_];
    const size_t start = safeToken(componentStart_).index;
    return std::string(input_.substr(start, token.index - start));
  }

  // Returns to the first token of the current component and stops the loop from advancing, so the
  // next iteration rescans it in the new state.
  void rewind() {
    tokenIndex_ = componentStart_;
    tokenIncrement_ = 0;
  }
  void rewindAndSetState(State s) {
    rewind();
    state_ = s;
  }

  void changeState(State next, size_t skip) {
    if (state_ != State::Init && state_ != State::Authority && state_ != State::Done)
      result_.components[static_cast<size_t>(componentOf(state_))] = makeComponentString();
    if (state_ != State::Init && next != State::Done) {
      const bool beforeHost = state_ == State::Protocol || state_ == State::Authority || state_ == State::Username ||
                              state_ == State::Password;
      const bool beforePath = beforeHost || state_ == State::Hostname || state_ == State::Port;
      if (beforeHost && (next == State::Port || next == State::Pathname || next == State::Search || next == State::Hash) &&
          !result_.has(kHostname))
        result_.components[kHostname] = "";
      if (beforePath && (next == State::Search || next == State::Hash) && !result_.has(kPathname))
        result_.components[kPathname] = protocolMatchesSpecial_ ? "/" : "";
      if ((beforePath || state_ == State::Pathname) && next == State::Hash && !result_.has(kSearch))
        result_.components[kSearch] = "";
    }
    state_ = next;
    // skip moves past the delimiter tokens (one for ':', '?', '@' or '#', three for "://"), so
    // they are not part of the next component.
    tokenIndex_ += skip;
    componentStart_ = tokenIndex_;
    tokenIncrement_ = 0;
  }

  std::string_view input_;
  std::vector<Token> tokens_;
  PatternInit result_;
  // Index of the first token of the component being read; rewind returns here.
  size_t componentStart_ = 0;
  size_t tokenIndex_ = 0;
  size_t tokenIncrement_ = 1;
  // Depth of open "{" groups; it is nonzero while tokens are skipped.
  int groupDepth_ = 0;
  // Open '[' count, nonzero while inside an IPv6 literal in the hostname.
  int ipv6BracketDepth_ = 0;
  bool protocolMatchesSpecial_ = false;
  State state_ = State::Init;
};

// Pattern pathnames also count as absolute when they begin with an escaped slash "\/" or with a
// group that opens on a slash, "{/". URL pathnames count only with a leading '/'. Empty input is
// never absolute.
bool isAbsolutePathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::Url) return false;
  if (input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

// Base URL values that feed a pattern are escaped, so characters such as '*' or ':' in them match
// literally rather than acting as pattern syntax.
std::string processBaseUrlString(std::string_view input, InitType type) {
  return type == InitType::Pattern ? escapePatternString(input) : std::string(input);
}

}  // namespace

Result<PatternInit> initFromJson(const nlohmann::json& dict) {
  if (!dict.is_object()) return fail("invalid pattern: expected a string or a dictionary");
  PatternInit init;
  // Members other than the eight components and "baseURL" are not part of the dictionary: ignored.
  for (auto it = dict.begin(); it != dict.end(); ++it) {
    const std::string& key = it.key();
    std::optional<std::string>* slot = key == "baseURL" ? &init.baseUrl : nullptr;
    for (size_t c = 0; c < kComponentCount; ++c)
      if (key == kComponentNames[c]) slot = &init.components[c];
    if (!slot) continue;
    // A known key whose value is not a string, including null, fails the whole dictionary.
    if (!it.value().is_string()) return fail("invalid pattern: component values must be strings");
    *slot = it.value().get<std::string>();
  }
  return init;
}

Result<PatternInit> parseConstructorString(std::string_view input) { return ConstructorStringParser(input).run(); }

Result<PatternInit> processInit(const PatternInit& init, InitType type) {
  PatternInit result;
  if (type == InitType::Url)
    for (auto& c : result.components) c = "";
  std::optional<Url> baseUrl;
  auto has = [&](std::initializer_list<int> cs) {
    for (int c : cs)
      if (init.has(c)) return true;
    return false;
  };
  // A base URL supplies a component only when neither that component nor any before it in URL
  // order was given. Giving a hostname therefore stops inheritance of port, pathname, search and
  // hash, but the protocol is still inherited. Username and password are inherited only for URL
  // input. A base URL that fails to parse fails the call.
  if (init.baseUrl) {
    auto parsed = Url::parse(*init.baseUrl);
    if (!parsed) return fail("invalid pattern: bad base URL");
    baseUrl = std::move(*parsed);
    const Url& base = *baseUrl;
    if (!init.has(kProtocol)) result.components[kProtocol] = processBaseUrlString(base.scheme(), type);
    if (type != InitType::Pattern && !has({kProtocol, kHostname, kPort, kUsername}))
      result.components[kUsername] = processBaseUrlString(base.username(), type);
    if (type != InitType::Pattern && !has({kProtocol, kHostname, kPort, kUsername, kPassword}))
      result.components[kPassword] = processBaseUrlString(base.password(), type);
    if (!has({kProtocol, kHostname})) result.components[kHostname] = processBaseUrlString(base.hostname(), type);
    if (!has({kProtocol, kHostname, kPort})) result.components[kPort] = std::string(base.port());
    if (!has({kProtocol, kHostname, kPort, kPathname}))
      result.components[kPathname] = processBaseUrlString(base.pathname(), type);
    if (!has({kProtocol, kHostname, kPort, kPathname, kSearch}))
      result.components[kSearch] = processBaseUrlString(base.query(), type);
    if (!has({kProtocol, kHostname, kPort, kPathname, kSearch, kHash}))
      result.components[kHash] = processBaseUrlString(base.fragment(), type);
  }
  const bool pattern = type == InitType::Pattern;
  auto set = [&](int c, Result<std::string> value) -> Status {
    if (!value) return fail(value.error());
    result.components[static_cast<size_t>(c)] = std::move(*value);
    return {};
  };
  auto keep = [](std::string_view v) -> Result<std::string> { return std::string(v); };
  if (init.has(kProtocol)) {
    std::string_view v = *init.components[kProtocol];
    // Only one trailing ':' is removed, so "https:" and "https" give the same protocol.
    if (!v.empty() && v.back() == ':') v.remove_suffix(1);
    if (auto s = set(kProtocol, pattern ? keep(v) : canonicalizeProtocol(v)); !s) return fail(s.error());
  }
  if (init.has(kUsername)) {
    std::string_view v = *init.components[kUsername];
    if (auto s = set(kUsername, pattern ? keep(v) : canonicalizeUsername(v)); !s) return fail(s.error());
  }
  if (init.has(kPassword)) {
    std::string_view v = *init.components[kPassword];
    if (auto s = set(kPassword, pattern ? keep(v) : canonicalizePassword(v)); !s) return fail(s.error());
  }
  if (init.has(kHostname)) {
    std::string_view v = *init.components[kHostname];
    if (auto s = set(kHostname, pattern ? keep(v) : canonicalizeHostname(v)); !s) return fail(s.error());
  }
  // This copy is taken after the protocol is set, so the port and pathname rules below see a given
  // or inherited protocol. The port is parsed against it.
  const std::optional<std::string> protocol = result.components[kProtocol];
  if (init.has(kPort)) {
    std::string_view v = *init.components[kPort];
    auto value = pattern ? keep(v)
                         : canonicalizePort(v, protocol ? std::optional<std::string_view>(*protocol) : std::nullopt);
    if (auto s = set(kPort, std::move(value)); !s) return fail(s.error());
  }
  if (init.has(kPathname)) {
    std::string pathname = *init.components[kPathname];
    // A relative pathname is resolved against the base path up to and including its last '/'.
    // Example: base "/a/c" and pathname "b" give "/a/b". A base path with no '/' leaves the
    // pathname unchanged.
    if (baseUrl && !baseUrl->hasOpaquePath() && !isAbsolutePathname(pathname, type)) {
      std::string basePath = processBaseUrlString(baseUrl->pathname(), type);
      size_t slash = basePath.rfind('/');
      if (slash != std::string::npos) pathname = basePath.substr(0, slash + 1) + pathname;
    }
    Result<std::string> value = pathname;
    if (!pattern) {
      // An absent or empty protocol is treated like a special scheme, so such pathnames get
      // hierarchical rather than opaque canonicalization.
      if (!protocol || protocol->empty() || isSpecialSchemeName(*protocol)) value = canonicalizePathname(pathname);
      else value = canonicalizeOpaquePathname(pathname);
    }
    if (auto s = set(kPathname, std::move(value)); !s) return fail(s.error());
  }
  if (init.has(kSearch)) {
    std::string_view v = *init.components[kSearch];
    // Only one leading '?' is removed here, and one leading '#' for the hash below.
    if (!v.empty() && v.front() == '?') v.remove_prefix(1);
    if (auto s = set(kSearch, pattern ? keep(v) : canonicalizeSearch(v)); !s) return fail(s.error());
  }
  if (init.has(kHash)) {
    std::string_view v = *init.components[kHash];
    if (!v.empty() && v.front() == '#') v.remove_prefix(1);
    if (auto s = set(kHash, pattern ? keep(v) : canonicalizeHash(v)); !s) return fail(s.error());
  }
  return result;
}

// Empty stays empty without parsing. Otherwise "://dummy.invalid/" is appended so that the full
// URL parser validates the scheme, and the result is the scheme the parser recorded.
Result<std::string> canonicalizeProtocol(std::string_view value) {
  if (value.empty()) return std::string();
  url::UrlRecord dummy;
  if (!url::basicParse(std::string(value) + "://dummy.invalid/", nullptr, dummy)) return fail(kBadComponent);
  return std::move(dummy.scheme);
}

// Percent-encodes with the userinfo set and cannot fail; the password uses the same set.
Result<std::string> canonicalizeUsername(std::string_view value) {
  std::string out;
  url::appendEncoded(out, value, url::kUserinfoSet);
  return out;
}

Result<std::string> canonicalizePassword(std::string_view value) { return canonicalizeUsername(value); }

Result<std::string> canonicalizeHostname(std::string_view value) {
  if (value.empty()) return std::string();
  url::UrlRecord dummy;
  dummy.scheme = "https";  // a special dummy URL: hostnames get domain to ASCII and the IPv4 forms
  // Parsing starts in the hostname state as a state override, and any parse failure becomes the
  // generic bad-component error.
  if (!url::basicParse(value, nullptr, dummy, url::State::Hostname)) return fail(kBadComponent);
  return std::move(dummy.host);
}

// Accepts only characters for which url::hexValue is non-negative, plus brackets and colons, and
// lowercases ASCII letters. Example: "[::FFFF]" becomes "[::ffff]".
Result<std::string> canonicalizeIpv6Hostname(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (!(url::hexValue(c) >= 0 || c == '[' || c == ']' || c == ':')) return fail(kBadComponent);
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  }
  return out;
}

// Parsed in the port state of a record whose scheme is the protocol, when one is given. A record
// left without a port yields an empty string.
Result<std::string> canonicalizePort(std::string_view value, std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  url::UrlRecord dummy;
  if (protocol) dummy.scheme = *protocol;
  if (!url::basicParse(value, nullptr, dummy, url::State::Port)) return fail(kBadComponent);
  return dummy.port ? std::to_string(*dummy.port) : std::string();
}

// A pathname that does not start with '/' is prefixed with "/-" so that path-start parsing treats
// it as absolute, and the two characters are cut off afterwards. Example: "foo" is parsed as
// "/-foo" and returned as "foo".
Result<std::string> canonicalizePathname(std::string_view value) {
  if (value.empty()) return std::string();
  const bool leadingSlash = value[0] == '/';
  std::string modified = leadingSlash ? std::string(value) : "/-" + std::string(value);
  url::UrlRecord dummy;
  if (!url::basicParse(modified, nullptr, dummy, url::State::PathStart)) return fail(kBadComponent);
  if (!leadingSlash) return dummy.path.size() >= 2 ? dummy.path.substr(2) : std::string();
  return std::move(dummy.path);
}

// The record is marked as having an opaque path before parsing starts in the opaque-path state.
Result<std::string> canonicalizeOpaquePathname(std::string_view value) {
  if (value.empty()) return std::string();
  url::UrlRecord dummy;
  dummy.opaquePath = true;
  if (!url::basicParse(value, nullptr, dummy, url::State::OpaquePath)) return fail(kBadComponent);
  return std::move(dummy.path);
}

// hasQuery is set before parsing starts in the query state; the hash below does the same with
// hasFragment and the fragment state.
Result<std::string> canonicalizeSearch(std::string_view value) {
  if (value.empty()) return std::string();
  url::UrlRecord dummy;
  dummy.hasQuery = true;
  if (!url::basicParse(value, nullptr, dummy, url::State::Query)) return fail(kBadComponent);
  return std::move(dummy.query);
}

Result<std::string> canonicalizeHash(std::string_view value) {
  if (value.empty()) return std::string();
  url::UrlRecord dummy;
  dummy.hasFragment = true;
  if (!url::basicParse(value, nullptr, dummy, url::State::Fragment)) return fail(kBadComponent);
  return std::move(dummy.fragment);
}

}  // namespace mv::urlpattern
