/*
 * Reads a minisign secret key file, decrypting it with scrypt when it has a password, and writes
 * the matching public key file and signature files. readSecretKey checks the algorithm bytes, the
 * checksum of an encrypted key, and that the stored public half matches the seed. It then returns
 * the key id and the 64-byte Ed25519 key. readSecretKey is also where sodium_init runs, and the
 * signing functions take the key it returns.
 */
#include "tools/hearth/minisign_signer.h"

#include <sodium.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "updater/base64.h"
#include "updater/minisign.h"

namespace mv::hearth {

namespace {

// The decoded key line holds two-byte fields for the signature, key derivation and checksum
// algorithms, a 32-byte salt and two 8-byte limits. These are followed by 104 bytes of key id,
// secret key and checksum, 158 bytes in all.
constexpr std::size_t kKeyFileSize = 2 + 2 + 2 + 32 + 8 + 8 + 104;

// Little-endian: byte 0 is the lowest, so 01 00 00 00 00 00 00 00 reads as 1.
std::uint64_t readLe64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The base64 payload is on the line after the comment. A trailing carriage return is cut so files
// with CRLF line endings decode, and text with no newline gives an empty string.
std::string secondLine(std::string_view text) {
  const auto nl = text.find('\n');
  if (nl == std::string_view::npos) return {};
  std::string_view rest = text.substr(nl + 1);
  rest = rest.substr(0, rest.find('\n'));
  if (rest.ends_with('\r')) rest.remove_suffix(1);
  return std::string(rest);
}

}  // namespace

Result<SecretKey> readSecretKey(std::string_view fileText, const std::optional<std::string>& password) {
  if (sodium_init() < 0) return fail("libsodium cannot start");
  auto raw = updater::base64Decode(secondLine(fileText));
  if (!raw || raw->size() != kKeyFileSize) return fail("not a minisign secret key file");
  const std::uint8_t* b = raw->data();
  if (b[0] != 'E' || b[1] != 'd') return fail("unsupported signature algorithm in the secret key");
  if (b[4] != 'B' || b[5] != '2') return fail("unsupported checksum algorithm in the secret key");
  // The key id (8 bytes), secret key (64) and checksum (32) start at offset 54; these are the 104
  // bytes the password stream masks.
  std::vector<std::uint8_t> keynum(b + 54, b + 54 + 104);
  const bool encrypted = b[2] == 'S' && b[3] == 'c';
  if (encrypted) {
    if (!password) return fail("the secret key is encrypted: give its password");
    std::vector<std::uint8_t> stream(104);
    // The salt at offset 6, the opslimit at 38 and the memlimit at 46 feed scrypt, and its
    // 104-byte output is XORed over the key block.
    if (crypto_pwhash_scryptsalsa208sha256(stream.data(), stream.size(), password->data(), password->size(), b + 6,
                                           readLe64(b + 38), static_cast<size_t>(readLe64(b + 46))) != 0)
      return fail("cannot derive the key from the password (out of memory?)");
    for (std::size_t i = 0; i < keynum.size(); ++i) keynum[i] ^= stream[i];
    sodium_memzero(stream.data(), stream.size());
  } else if (b[2] != 0 || b[3] != 0) {
    return fail("unsupported key derivation in the secret key");
  }
  // The checksum covers the algorithm, the key id and the secret key: a wrong password shows here.
  // minisign leaves it zero in keys without a password.
  if (encrypted) {
    std::array<std::uint8_t, 32> check{};
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, check.size());
    crypto_generichash_update(&state, b, 2);
    // Hashes the two signature algorithm bytes and the first 72 bytes of the key block, then
    // compares the result with the 32 bytes at offset 72.
    crypto_generichash_update(&state, keynum.data(), 8 + 64);
    crypto_generichash_final(&state, check.data(), check.size());
    if (!std::equal(check.begin(), check.end(), keynum.begin() + 72)) return fail("wrong password for the secret key");
  }
  // The public half must belong to the seed, or every signature would fail to verify.
  std::array<std::uint8_t, 32> pk{};
  std::array<std::uint8_t, 64> sk{};
  // Rebuilds the keypair from the 32-byte seed and compares all 64 bytes, so the seed and the
  // public half must both match.
  crypto_sign_seed_keypair(pk.data(), sk.data(), keynum.data() + 8);
  const bool consistent = std::equal(sk.begin(), sk.end(), keynum.begin() + 8);
  sodium_memzero(sk.data(), sk.size());
  if (!consistent) return fail("the secret key is damaged");
  SecretKey key;
  std::copy_n(keynum.begin(), 8, key.keyId.begin());
  std::copy_n(keynum.begin() + 8, 64, key.secretKey.begin());
  sodium_memzero(keynum.data(), keynum.size());
  return key;
}

std::string publicKeyFileText(const SecretKey& key) {
  std::vector<std::uint8_t> raw = {'E', 'd'};
  raw.insert(raw.end(), key.keyId.begin(), key.keyId.end());
  raw.insert(raw.end(), key.secretKey.begin() + 32, key.secretKey.end());
  char id[17];
  // The id prints as 16 uppercase hex digits, last byte first. Each snprintf writes two digits and
  // a terminator, and the final one ends the string at id[16].
  for (int i = 0; i < 8; ++i) std::snprintf(id + 2 * i, 3, "%02X", key.keyId[7 - i]);
  return std::string("untrusted comment: minisign public key ") + id + "\n" +
         updater::base64Encode(raw.data(), raw.size()) + "\n";
}

std::string signatureFileText(const SecretKey& key, std::span<const std::uint8_t> data, bool legacy,
                              const std::string& trustedComment) {
  std::array<std::uint8_t, 64> signature{};
  if (legacy) {
    crypto_sign_detached(signature.data(), nullptr, data.data(), data.size(), key.secretKey.data());
  } else {
    const auto digest = updater::blake2b512(data);
    crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(), key.secretKey.data());
  }
  std::vector<std::uint8_t> line = {'E', static_cast<std::uint8_t>(legacy ? 'd' : 'D')};
  line.insert(line.end(), key.keyId.begin(), key.keyId.end());
  line.insert(line.end(), signature.begin(), signature.end());

  // The global signature covers the 64 signature bytes followed by the comment, so changing the
  // comment makes it fail to verify.
  std::vector<std::uint8_t> globalInput(signature.begin(), signature.end());
  globalInput.insert(globalInput.end(), trustedComment.begin(), trustedComment.end());
  std::array<std::uint8_t, 64> global{};
  crypto_sign_detached(global.data(), nullptr, globalInput.data(), globalInput.size(), key.secretKey.data());

  return "untrusted comment: signature from hearth secret key\n" + updater::base64Encode(line.data(), line.size()) +
         "\n" + updater::kTrustedCommentPrefix + trustedComment + "\n" +
         updater::base64Encode(global.data(), global.size()) + "\n";
}

std::string defaultTrustedComment(std::string_view fileName, bool legacy) {
  std::string out = "timestamp:" + std::to_string(static_cast<long long>(std::time(nullptr))) + "\tfile:";
  out += fileName;
  if (!legacy) out += "\thashed";
  return out;
}

}  // namespace mv::hearth
