/*
 * Parses URLs with a character-by-character state machine and stores each result as one serialized
 * string plus component offsets. basicParse fills a UrlRecord of separate fields and can resolve
 * relative input against a base Url. It can also start in an overridden state to reparse one
 * component into an existing record, returning as soon as that component is stored. UrlBuilder
 * writes the record into href_ and records where each part starts and ends, and the Url accessors
 * slice href_ with those offsets. toRecord splits a Url back into a record.
 */
#include "base/url.h"

#include <algorithm>
#include <charconv>

#include "base/url_host.h"
#include "base/url_percent.h"
#include "base/url_record.h"

namespace mv {

namespace url {
namespace {

// Marks the position one past the input. The loop runs a state once more with this value so that
// each state can finish its pending work.
constexpr int kEof = -1;

// OR-ing with 0x20 folds ASCII upper case onto lower case, so one range test covers both.
bool isAsciiAlpha(int c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool isAsciiDigit(int c) { return c >= '0' && c <= '9'; }
char toLower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

// Exactly two characters: an ASCII letter followed by ':' or '|', as in "C|".
bool isWindowsDriveLetter(std::string_view s) {
  return s.size() == 2 && isAsciiAlpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool isNormalizedWindowsDriveLetter(std::string_view s) { return isWindowsDriveLetter(s) && s[1] == ':'; }

// Whether the rest of the input begins with a drive letter that ends there or at / \ ? #.
bool startsWithWindowsDriveLetter(std::string_view rest) {
  if (rest.size() < 2 || !isWindowsDriveLetter(rest.substr(0, 2))) return false;
  if (rest.size() == 2) return true;
  char c = rest[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (toLower(static_cast<unsigned char>(a[i])) != toLower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Percent-encoded dots count, with either case of hex digit: "%2E" is a single dot and ".%2e" is a
// double dot.
bool isSingleDot(std::string_view s) { return s == "." || equalsIgnoreCase(s, "%2e"); }
bool isDoubleDot(std::string_view s) {
  return s == ".." || equalsIgnoreCase(s, ".%2e") || equalsIgnoreCase(s, "%2e.") || equalsIgnoreCase(s, "%2e%2e");
}

// Counts segments, because each segment in path is stored with a leading '/': "/a/b" gives 2.
size_t segmentCount(const std::string& path) {
  size_t n = 0;
  for (char c : path) n += c == '/';
  return n;
}

// Returns the text between the leading '/' and the next '/' or the end: "/C:/x" gives "C:". When
// there is no second slash, find returns npos, and npos - 1 as a length means the rest of the
// string.
std::string_view firstSegment(std::string_view path) {
  if (path.empty()) return {};
  return path.substr(1, path.find('/', 1) - 1);
}

// Drops the last segment by cutting at the last '/': "/a/b" becomes "/a", and "/a" becomes empty.
// A file URL whose only segment is a normalized drive letter such as "/C:" keeps it.
void shortenPath(UrlRecord& url) {
  if (url.scheme == "file" && segmentCount(url.path) == 1 && isNormalizedWindowsDriveLetter(firstSegment(url.path)))
    return;
  size_t last = url.path.rfind('/');
  if (last != std::string::npos) url.path.resize(last);
}

void copyBaseAuthority(UrlRecord& url, const Url& base) {
  url.username = base.username();
  url.password = base.password();
  url.hasHost = base.hasHost();
  url.host = base.hostname();
  url.port = base.portNumber();
}

void copyBaseQuery(UrlRecord& url, const Url& base) {
  url.hasQuery = base.hasQuery();
  url.query = base.query();
}

// Every byte up to 0x20, meaning C0 controls and space; these are trimmed from both ends when no
// state override is given.
bool isC0ControlOrSpace(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool isTabOrNewline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

bool UrlRecord::special() const { return isSpecialScheme(scheme); }

// -1 for schemes without a default port; a parsed port is never negative, so it never equals -1.
int defaultPort(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

bool isSpecialScheme(std::string_view scheme) {
  switch (scheme.size()) {
    case 2: return scheme == "ws";
    case 3: return scheme == "ftp" || scheme == "wss";
    case 4: return scheme == "http" || scheme == "file";
    case 5: return scheme == "https";
    default: return false;
  }
}

// Returns false for input that is not a valid URL. With stateOverride set, parsing starts in that
// state, skips trimming, and returns once the overridden component is stored, leaving the rest of
// url untouched. Relative input fails when base is null.
bool basicParse(std::string_view rawInput, const Url* base, UrlRecord& url, State stateOverride) {
  const bool overridden = stateOverride != State::None;
  std::string_view input = rawInput;
  if (!overridden) {
    while (!input.empty() && isC0ControlOrSpace(input.front())) input.remove_prefix(1);
    while (!input.empty() && isC0ControlOrSpace(input.back())) input.remove_suffix(1);
  }
  std::string cleaned;  // only allocated when the input carries tabs or newlines
  for (char c : input) {
    // Tabs and newlines are removed anywhere in the input, not only at the ends; the copy is built
    // once, at the first one found.
    if (isTabOrNewline(c)) {
      cleaned.reserve(input.size());
      for (char d : input)
        if (!isTabOrNewline(d)) cleaned.push_back(d);
      input = cleaned;
      break;
    }
  }

  State state = overridden ? stateOverride : State::SchemeStart;
  std::string buffer;      // scheme, path segment or query being built
  size_t bufferStart = 0;  // start of the raw run in the authority, host, port and file host states
  // atSignSeen and passwordTokenSeen track userinfo across several '@'. insideBrackets stops a ':'
  // inside an IPv6 literal from starting the port.
  bool atSignSeen = false, insideBrackets = false, passwordTokenSeen = false;
  const auto n = static_cast<ptrdiff_t>(input.size());
  // Recomputed wherever the scheme changes, because the separators that count depend on it.
  bool special = url.special();
  auto startQuery = [&] {
    url.hasQuery = true;
    url.query.clear();
    state = State::Query;
  };
  auto startFragment = [&] {
    url.hasFragment = true;
    url.fragment.clear();
    state = State::Fragment;
  };

  // Each iteration handles one character or kEof. A state sets --p to have the same character read
  // again in its next state, or advances p to consume extra characters. The loop ends after the
  // step that handles kEof.
  for (ptrdiff_t p = 0;; ++p) {
    const int c = p < n ? static_cast<unsigned char>(input[static_cast<size_t>(p)]) : kEof;
    // The input after the current character, used for one-character lookahead.
    auto remaining = [&]() { return p + 1 < n ? input.substr(static_cast<size_t>(p + 1)) : std::string_view(); };
    // The unencoded text from bufferStart up to, but not including, the current position.
    auto rawRun = [&]() { return input.substr(bufferStart, static_cast<size_t>(p) - bufferStart); };

    switch (state) {
      case State::SchemeStart:
        if (isAsciiAlpha(c)) {
          buffer.push_back(toLower(c));
          state = State::Scheme;
        } else if (!overridden) {
          state = State::NoScheme;
          --p;
        } else {
          return false;
        }
        break;

      case State::Scheme:
        if (isAsciiAlpha(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(toLower(c));
        } else if (c == ':') {
          // An overridden scheme change leaves the record unchanged in three cases: when it would
          // switch between special and non-special, when it would become file while the URL has
          // credentials or a port, or when a file URL with an empty host would leave file.
          if (overridden) {
            if (url.special() != isSpecialScheme(buffer)) return true;
            if ((url.includesCredentials() || url.port) && buffer == "file") return true;
            if (url.scheme == "file" && url.hasHost && url.host.empty()) return true;
          }
          url.scheme = buffer;
          special = url.special();
          if (overridden) {
            // A port equal to the new scheme's default is dropped.
            if (url.port && *url.port == defaultPort(url.scheme)) url.port.reset();
            return true;
          }
          buffer.clear();
          if (url.scheme == "file") {
            state = State::File;
          } else if (special && base && base->scheme() == url.scheme) {
            state = State::SpecialRelativeOrAuthority;
          } else if (special) {
            state = State::SpecialAuthoritySlashes;
          } else if (remaining().starts_with('/')) {
            state = State::PathOrAuthority;
            ++p;
          } else {
            // Anything else after the colon, as in "mailto:x", becomes an opaque path.
            url.opaquePath = true;
            url.path.clear();
            state = State::OpaquePath;
          }
        } else if (!overridden) {
          buffer.clear();
          state = State::NoScheme;
          // No ':' ended the scheme, so parsing restarts at the first character (p = -1, since the
          // loop increments first) and treats the whole input as relative.
          p = -1;
        } else {
          return false;
        }
        break;

      case State::NoScheme:
        // Relative input needs a base. A base with an opaque path accepts only a fragment: "#x"
        // against "mailto:a" keeps the base path and query and sets the fragment.
        if (!base || (base->hasOpaquePath() && c != '#')) return false;
        if (base->hasOpaquePath() && c == '#') {
          url.scheme = base->scheme();
          special = url.special();
          url.opaquePath = true;
          url.path = base->pathname();
          copyBaseQuery(url, *base);
          startFragment();
        } else {
          state = base->scheme() != "file" ? State::Relative : State::File;
          --p;
        }
        break;

      case State::SpecialRelativeOrAuthority:
        // "//" after the same special scheme as the base starts a new authority; anything else is
        // relative to the base.
        if (c == '/' && remaining().starts_with('/')) {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::Relative;
          --p;
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
          bufferStart = static_cast<size_t>(p + 1);
        } else {
          state = State::Path;
          --p;
        }
        break;

      case State::Relative:
        url.scheme = base->scheme();
        special = url.special();
        if (c == '/' || (special && c == '\\')) {
          state = State::RelativeSlash;
        } else {
          copyBaseAuthority(url, *base);
          url.path = base->pathname();
          copyBaseQuery(url, *base);
          if (c == '?') {
            startQuery();
          } else if (c == '#') {
            startFragment();
          } else if (c != kEof) {
            url.hasQuery = false;
            url.query.clear();
            shortenPath(url);
            state = State::Path;
            --p;
          }
        }
        break;

      case State::RelativeSlash:
        if (special && (c == '/' || c == '\\')) {
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::Authority;
          bufferStart = static_cast<size_t>(p + 1);
        } else {
          // A single slash followed by a path keeps the base authority but none of its path.
          copyBaseAuthority(url, *base);
          state = State::Path;
          --p;
        }
        break;

      // Consumes "//" if present; any further slashes and backslashes are skipped in the next
      // state, so "http:/h" and "http:\\h" reach the same authority.
      case State::SpecialAuthoritySlashes:
        if (c == '/' && remaining().starts_with('/')) {
          ++p;
        } else {
          --p;
        }
        state = State::SpecialAuthorityIgnoreSlashes;
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::Authority;
          bufferStart = static_cast<size_t>(p);
          --p;
        }
        break;

      // The authority is scanned without copying. At each '@', the run since bufferStart is split
      // at its first ':' into username and password and percent-encoded. A later '@' shows that
      // the earlier one belonged to the credentials, so it is added back as "%40".
      case State::Authority:
        if (c == '@') {
          std::string& first = passwordTokenSeen ? url.password : url.username;
          if (atSignSeen) first += "%40";
          atSignSeen = true;
          for (char ch : rawRun()) {
            if (ch == ':' && !passwordTokenSeen) {
              passwordTokenSeen = true;
              continue;
            }
            appendEncoded(passwordTokenSeen ? url.password : url.username, static_cast<unsigned char>(ch),
                          kUserinfoSet);
          }
          bufferStart = static_cast<size_t>(p + 1);
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          if (atSignSeen && static_cast<size_t>(p) == bufferStart) return false;
          p = static_cast<ptrdiff_t>(bufferStart) - 1;
          state = State::Host;
        } else {
          // Skip ahead to the next character that means something here.
          const size_t next = input.find_first_of(special ? std::string_view("@/?#\\") : std::string_view("@/?#"),
                                                  static_cast<size_t>(p));
          // npos is clamped to the input size, so the next character read is kEof.
          p = static_cast<ptrdiff_t>(std::min(next, input.size())) - 1;
        }
        break;

      case State::Host:
      case State::Hostname:
        // A new host for a file URL is handled by FileHost instead. bufferStart is set after the
        // --p so that it points at the current character.
        if (overridden && url.scheme == "file") {
          --p;
          state = State::FileHost;
          bufferStart = static_cast<size_t>(p + 1);
        } else if (c == ':' && !insideBrackets) {
          if (static_cast<size_t>(p) == bufferStart) return false;
          if (stateOverride == State::Hostname) return false;
          auto host = parseHost(rawRun(), special);
          if (!host) return false;
          url.hasHost = true;
          url.host = std::move(*host);
          state = State::Port;
          bufferStart = static_cast<size_t>(p + 1);
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          // Special schemes need a non-empty host. An overridden empty host also fails when the
          // URL has credentials or a port.
          if (special && static_cast<size_t>(p) == bufferStart) return false;
          if (overridden && static_cast<size_t>(p) == bufferStart && (url.includesCredentials() || url.port))
            return false;
          auto host = parseHost(rawRun(), special);
          if (!host) return false;
          url.hasHost = true;
          url.host = std::move(*host);
          state = State::PathStart;
          --p;
          if (overridden) return true;
        } else {
          if (c == '[') insideBrackets = true;
          if (c == ']') insideBrackets = false;
        }
        break;

      case State::Port:
        if (isAsciiDigit(c)) {
          // digits accumulate in the raw run
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\') || overridden) {
          std::string_view digits = rawRun();
          if (!digits.empty()) {
            while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
            unsigned value = 0;
            if (digits.size() > 5) return false;
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (value > 65535) return false;
            if (static_cast<int>(value) == defaultPort(url.scheme)) url.port.reset();
            else url.port = static_cast<uint16_t>(value);
            if (overridden) return true;
          }
          if (overridden) return false;
          state = State::PathStart;
          --p;
        } else {
          return false;
        }
        break;

      // Every file URL starts with an empty host. Without a slash, a file base supplies host, path
      // and query. A segment then replaces the base's last segment, unless it begins with a drive
      // letter, which replaces the whole path.
      case State::File:
        url.scheme = "file";
        special = true;
        url.hasHost = true;
        url.host.clear();
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else if (base && base->scheme() == "file") {
          url.hasHost = base->hasHost();
          url.host = base->hostname();
          url.path = base->pathname();
          copyBaseQuery(url, *base);
          if (c == '?') {
            startQuery();
          } else if (c == '#') {
            startFragment();
          } else if (c != kEof) {
            url.hasQuery = false;
            url.query.clear();
            if (!startsWithWindowsDriveLetter(input.substr(static_cast<size_t>(p)))) shortenPath(url);
            else url.path.clear();
            state = State::Path;
            --p;
          }
        } else {
          state = State::Path;
          --p;
        }
        break;

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state = State::FileHost;
          bufferStart = static_cast<size_t>(p + 1);
        } else {
          if (base && base->scheme() == "file") {
            url.hasHost = base->hasHost();
            url.host = base->hostname();
            std::string_view basePath = base->pathname();
            std::string_view rest = p < n ? input.substr(static_cast<size_t>(p)) : std::string_view();
            if (!startsWithWindowsDriveLetter(rest) && !base->hasOpaquePath() &&
                isNormalizedWindowsDriveLetter(firstSegment(basePath))) {
              url.path += '/';
              url.path += firstSegment(basePath);
            }
          }
          state = State::Path;
          --p;
        }
        break;

      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          std::string_view run = rawRun();
          --p;
          if (!overridden && isWindowsDriveLetter(run)) {
            buffer.assign(run);  // the drive letter becomes the first path segment
            state = State::Path;
          } else if (run.empty()) {
            url.hasHost = true;
            url.host.clear();
            if (overridden) return true;
            state = State::PathStart;
          } else {
            auto host = parseHost(run, true);
            if (!host) return false;
            // The host "localhost" is stored as an empty host.
            if (*host == "localhost") host->clear();
            url.hasHost = true;
            url.host = std::move(*host);
            if (overridden) return true;
            state = State::PathStart;
          }
        }
        break;

      // Special schemes always continue in Path and consume one leading slash or backslash.
      // Non-special ones may begin a query or fragment here instead.
      case State::PathStart:
        if (special) {
          state = State::Path;
          if (c != '/' && c != '\\') --p;
        } else if (!overridden && c == '?') {
          startQuery();
        } else if (!overridden && c == '#') {
          startFragment();
        } else if (c != kEof) {
          state = State::Path;
          if (c != '/') --p;
        } else if (overridden && !url.hasHost) {
          // An empty pathname set on a URL without a host is stored as "/".
          url.path += '/';
        }
        break;

      // Segments are collected in buffer and appended at each separator. ".." removes the last
      // stored segment, "." is dropped, and a final dot segment leaves a trailing '/'. Example:
      // "/a/./b/../c" gives "/a/c".
      case State::Path:
        if (c == kEof || c == '/' || (special && c == '\\') || (!overridden && (c == '?' || c == '#'))) {
          const bool slash = c == '/' || (special && c == '\\');
          if (isDoubleDot(buffer)) {
            shortenPath(url);
            if (!slash) url.path += '/';
          } else if (isSingleDot(buffer) && !slash) {
            url.path += '/';
          } else if (!isSingleDot(buffer)) {
            // A drive letter written "C|" becomes "C:" when it is the first segment of a file
            // path.
            if (url.scheme == "file" && url.path.empty() && isWindowsDriveLetter(buffer)) buffer[1] = ':';
            url.path += '/';
            url.path += buffer;
          }
          buffer.clear();
          if (c == '?') {
            startQuery();
          } else if (c == '#') {
            startFragment();
          }
        } else {
          // The rest of the segment in one step.
          size_t end = static_cast<size_t>(p);
          while (end < input.size()) {
            const char d = input[end];
            if (d == '/' || (special && d == '\\') || (!overridden && (d == '?' || d == '#'))) break;
            ++end;
          }
          appendEncoded(buffer, input.substr(static_cast<size_t>(p), end - static_cast<size_t>(p)), kPathSet);
          p = static_cast<ptrdiff_t>(end) - 1;
        }
        break;

      case State::OpaquePath:
        if (c == '?') {
          startQuery();
        } else if (c == '#') {
          startFragment();
        } else if (c == ' ') {
          std::string_view rest = remaining();
          // A space directly before '?' or '#' is written as "%20"; any other space stays literal.
          url.path += (rest.starts_with('?') || rest.starts_with('#')) ? "%20" : " ";
        } else if (c != kEof) {
          appendEncoded(url.path, static_cast<unsigned char>(c), kC0ControlSet);
        }
        break;

      // The raw query text up to '#' (or up to the end when overridden) is gathered and encoded
      // once, with the encode set chosen by whether the scheme is special.
      case State::Query:
        if ((!overridden && c == '#') || c == kEof) {
          appendEncoded(url.query, buffer, special ? kSpecialQuerySet : kQuerySet);
          buffer.clear();
          if (c == '#') {
            startFragment();
          }
        } else {
          const size_t end = overridden ? input.size() : std::min(input.size(), input.find('#', static_cast<size_t>(p)));
          buffer.append(input.substr(static_cast<size_t>(p), end - static_cast<size_t>(p)));
          p = static_cast<ptrdiff_t>(end) - 1;
        }
        break;

      case State::Fragment:
        if (c != kEof) {
          // The fragment takes the rest of the input in one step, and p jumps to the last
          // character so the next step sees kEof.
          appendEncoded(url.fragment, input.substr(static_cast<size_t>(p)), kFragmentSet);
          p = n - 1;
        }
        break;

      case State::None:
        return false;
    }
    if (p >= n) break;
  }
  return true;
}

}  // namespace url

// Serializes a record into the one string a Url keeps, noting where each component lies.
class UrlBuilder {
 public:
  // Writes the scheme, ':', an optional "//" authority, the path, "?query" and "#fragment" into
  // href_, recording an offset after each part so the accessors can slice. Without credentials,
  // usernameEnd_ equals hostStart_. Without a host, every authority offset sits right after the
  // ':'.
  static Url build(const url::UrlRecord& r) {
    Url u;
    std::string& s = u.href_;
    s.reserve(r.scheme.size() + r.username.size() + r.password.size() + r.host.size() + r.path.size() +
              r.query.size() + r.fragment.size() + 16);
    s = r.scheme;
    u.schemeEnd_ = static_cast<uint32_t>(s.size());
    s += ':';
    u.hasHost_ = r.hasHost;
    if (r.hasHost) {
      s += "//";
      if (r.includesCredentials()) {
        s += r.username;
        u.usernameEnd_ = static_cast<uint32_t>(s.size());
        if (!r.password.empty()) {
          s += ':';
          s += r.password;
        }
        s += '@';
      } else {
        u.usernameEnd_ = static_cast<uint32_t>(s.size());
      }
      u.hostStart_ = static_cast<uint32_t>(s.size());
      s += r.host;
      u.hostEnd_ = static_cast<uint32_t>(s.size());
      if (r.port) {
        s += ':';
        s += std::to_string(*r.port);
      }
      u.portEnd_ = static_cast<uint32_t>(s.size());
    } else {
      u.usernameEnd_ = u.hostStart_ = u.hostEnd_ = u.portEnd_ = static_cast<uint32_t>(s.size());
      // A hostless, non-opaque path that starts with "//" gets "/." in front, so that reparsing
      // does not read it as an authority. pathStart_ is set after this prefix, so pathname()
      // leaves it out.
      if (!r.opaquePath && r.path.size() > 1 && r.path[0] == '/' && r.path[1] == '/') s += "/.";
    }
    u.pathStart_ = static_cast<uint32_t>(s.size());
    s += r.path;
    u.queryStart_ = static_cast<uint32_t>(s.size());
    if (r.hasQuery) {
      s += '?';
      s += r.query;
    }
    u.fragmentStart_ = static_cast<uint32_t>(s.size());
    if (r.hasFragment) {
      s += '#';
      s += r.fragment;
    }
    u.opaquePath_ = r.opaquePath;
    u.special_ = url::isSpecialScheme(r.scheme);
    return u;
  }
};

namespace url {

Url fromRecord(const UrlRecord& record) { return UrlBuilder::build(record); }

// Splits a Url back into separate fields through its accessors.
UrlRecord toRecord(const Url& u) {
  UrlRecord r;
  r.scheme = u.scheme();
  r.username = u.username();
  r.password = u.password();
  r.hasHost = u.hasHost();
  r.host = u.hostname();
  r.port = u.portNumber();
  r.opaquePath = u.hasOpaquePath();
  r.path = u.pathname();
  r.hasQuery = u.hasQuery();
  r.query = u.query();
  r.hasFragment = u.hasFragment();
  r.fragment = u.fragment();
  return r;
}

}  // namespace url

Result<Url> Url::parse(std::string_view input, const Url* base) {
  url::UrlRecord record;
  if (!url::basicParse(input, base, record)) return fail("invalid URL");
  // Offsets into href are 32-bit; a serialization that long cannot be represented.
  const size_t length = record.scheme.size() + record.username.size() + record.password.size() + record.host.size() +
                        record.path.size() + record.query.size() + record.fragment.size() + 32;
  if (length > UINT32_MAX) return fail("invalid URL");
  return UrlBuilder::build(record);
}

// The base string must parse on its own; a failure of either parse is reported as "invalid URL".
Result<Url> Url::parse(std::string_view input, std::string_view base) {
  auto b = parse(base);
  if (!b) return fail("invalid URL");
  return parse(input, &*b);
}

std::string_view Url::password() const {
  // A password exists only when the character right after the username is ':'. It lies between
  // that ':' and the '@' just before hostStart_.
  if (usernameEnd_ < href_.size() && href_[usernameEnd_] == ':' && hasHost_ && usernameEnd_ < hostStart_)
    return slice(usernameEnd_ + 1, hostStart_ - 1);
  return {};
}

// A lone "?" counts as empty here, as a lone "#" does in hash.
std::string_view Url::search() const {
  return fragmentStart_ - queryStart_ > 1 ? slice(queryStart_, fragmentStart_) : std::string_view();
}

std::string_view Url::hash() const {
  return href_.size() - fragmentStart_ > 1 ? slice(fragmentStart_, static_cast<uint32_t>(href_.size()))
                                           : std::string_view();
}

// The port digits lie between hostEnd_ and portEnd_; equal offsets mean there is no port.
std::optional<uint16_t> Url::portNumber() const {
  if (hostEnd_ == portEnd_) return std::nullopt;
  unsigned value = 0;
  std::string_view digits = port();
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return static_cast<uint16_t>(value);
}

// A blob URL takes the origin of the URL in its path when that URL is http or https. The five
// network schemes listed give protocol(), "//" and host(). Every other scheme gives "null".
std::string Url::origin() const {
  std::string_view s = scheme();
  if (s == "blob") {
    auto inner = parse(pathname());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
    return "null";
  }
  if (s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp") {
    std::string out;
    out.reserve(portEnd_ + 3);
    out += protocol();
    out += "//";
    out += host();
    return out;
  }
  return "null";
}

}  // namespace mv
