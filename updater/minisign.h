#pragma once
// minisign public keys and signatures, and the package check against them. Algorithm "Ed" signs the
// package itself (the legacy form), "ED" its BLAKE2b-512 hash; both are accepted.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "updater/base64.h"
#include "updater/update_error.h"

namespace mv::updater {

inline constexpr char kMinisignEncodingError[] = "Invalid encoding in minisign data";
inline constexpr char kMinisignAlgorithmError[] = "This signature algorithm is not supported by this implementation";
inline constexpr char kMinisignKeyMismatch[] = "The signature was created with a different key than the one provided";
inline constexpr char kMinisignVerifyFailed[] = "The signature verification failed";
inline constexpr char kTrustedCommentPrefix[] = "trusted comment: ";

struct MinisignPublicKey {
  std::array<std::uint8_t, 2> algorithm{};
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  std::array<std::uint8_t, 2> algorithm{};  // "Ed" or "ED"
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 64> signature{};
  std::string trustedComment;  // after "trusted comment: "
  std::array<std::uint8_t, 64> globalSignature{};

  bool prehashed() const { return algorithm[1] == 'D'; }
};

// The text of a minisign file (not its base64 form). Errors are `SignatureInvalid`.
UpdateResult<MinisignPublicKey> parseMinisignPublicKey(std::string_view text);
UpdateResult<MinisignSignature> parseMinisignSignature(std::string_view text);

// BLAKE2b-512 of the bytes, as the "ED" algorithm signs it.
std::array<std::uint8_t, 64> blake2b512(std::span<const std::uint8_t> data);

// Checks the package against the base64 texts of a minisign signature file and public key file.
UpdateStatus verify_package(std::span<const std::uint8_t> package, std::string_view signatureBase64,
                            std::string_view keyBase64);

}  // namespace mv::updater
