#pragma once
// Host parsing of the URL Standard: domains (through UTS #46 domain to ASCII), IPv4 in all its
// number forms, IPv6 and opaque hosts. Results are the serialized host.

#include <optional>
#include <string>
#include <string_view>

namespace mv::url {

// The serialized host, or nullopt on failure. `special` selects domain/IPv4 handling over opaque hosts.
std::optional<std::string> parseHost(std::string_view input, bool special);

// Domain to ASCII with beStrict false: the ASCII fast path, else ICU's UTS #46 processing.
std::optional<std::string> domainToAscii(std::string_view domain);

}  // namespace mv::url
