#pragma once
// Signing with a minisign secret key file, in minisign's own file formats, so that the real minisign
// verifies what this signs and this signs with keys the real minisign made.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace mv::hearth {

struct SecretKey {
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 64> secretKey{};  // Ed25519 seed followed by the public key
};

// The text of a secret key file. A key encrypted with a password (scrypt) needs `password`.
Result<SecretKey> readSecretKey(std::string_view fileText, const std::optional<std::string>& password);

// The text of a public key file for this secret key.
std::string publicKeyFileText(const SecretKey& key);

// The text of a signature file. Prehashed (algorithm "ED", BLAKE2b-512) unless `legacy` ("Ed").
std::string signatureFileText(const SecretKey& key, std::span<const std::uint8_t> data, bool legacy,
                              const std::string& trustedComment);

// minisign's default trusted comment: "timestamp:<seconds>\tfile:<name>", plus "\thashed" when prehashed.
std::string defaultTrustedComment(std::string_view fileName, bool legacy);

}  // namespace mv::hearth
