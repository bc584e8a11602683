#pragma once
// A URL parsed by the WHATWG URL Standard's basic URL parser. The serialized form (href) is the only
// storage; every component getter is a view into it, so a Url is one string plus a few offsets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace mv {

class Url {
 public:
  // Fails with "invalid URL" (the only failure text) when the input is not a valid URL string
  // relative to `base` (or on its own when base is null).
  static Result<Url> parse(std::string_view input, const Url* base = nullptr);
  // Convenience: parses `base` first; an invalid base makes the whole parse fail.
  static Result<Url> parse(std::string_view input, std::string_view base);

  std::string_view href() const { return href_; }
  std::string_view protocol() const { return slice(0, schemeEnd_ + 1); }  // "https:"
  std::string_view scheme() const { return slice(0, schemeEnd_); }        // "https"
  std::string_view username() const { return slice(usernameStart(), usernameEnd_); }
  std::string_view password() const;
  std::string_view host() const { return slice(hostStart_, portEnd_); }  // hostname plus ":port"
  std::string_view hostname() const { return slice(hostStart_, hostEnd_); }
  std::string_view port() const { return hostEnd_ == portEnd_ ? std::string_view() : slice(hostEnd_ + 1, portEnd_); }
  std::string_view pathname() const { return slice(pathStart_, queryStart_); }
  std::string_view search() const;  // "?x", or "" when the query is absent or empty
  std::string_view hash() const;    // "#x", or "" when the fragment is absent or empty
  std::string origin() const;       // "null" for opaque origins

  bool hasOpaquePath() const { return opaquePath_; }
  bool isSpecial() const { return special_; }
  bool hasHost() const { return hasHost_; }
  bool hasQuery() const { return queryStart_ != fragmentStart_; }
  bool hasFragment() const { return fragmentStart_ != href_.size(); }
  std::optional<uint16_t> portNumber() const;
  // The query and fragment without their leading '?' / '#' (empty when absent).
  std::string_view query() const { return hasQuery() ? slice(queryStart_ + 1, fragmentStart_) : std::string_view(); }
  std::string_view fragment() const { return hasFragment() ? slice(fragmentStart_ + 1, href_.size()) : std::string_view(); }
  // The href without the fragment; equal URLs "exclude fragments" compare this.
  std::string_view hrefWithoutFragment() const { return slice(0, fragmentStart_); }

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  friend class UrlBuilder;
  Url() = default;
  std::string_view slice(uint32_t from, uint32_t to) const {
    return std::string_view(href_).substr(from, to - from);
  }
  uint32_t usernameStart() const { return hasHost_ ? schemeEnd_ + 3 : schemeEnd_ + 1; }

  std::string href_;
  uint32_t schemeEnd_ = 0;     // index of ':' after the scheme
  uint32_t usernameEnd_ = 0;   // end of username; ':' password follows when credentials have one
  uint32_t hostStart_ = 0;     // start of hostname (after "//" or '@')
  uint32_t hostEnd_ = 0;       // end of hostname
  uint32_t portEnd_ = 0;       // end of ":port" (== hostEnd_ without port)
  uint32_t pathStart_ = 0;     // start of pathname (after a "/." guard when one is written)
  uint32_t queryStart_ = 0;    // index of '?', or == fragmentStart_ without query
  uint32_t fragmentStart_ = 0; // index of '#', or == href_.size() without fragment
  bool hasHost_ = false;
  bool opaquePath_ = false;
  bool special_ = false;
};

}  // namespace mv
