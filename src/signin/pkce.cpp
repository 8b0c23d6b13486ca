/*
 * Makes the verifier and its challenge, both 32 bytes put through base64url: random bytes for the
 * one, a SHA-256 digest for the other.
 */
#include "signin/pkce.h"

#include <sodium.h>

#include <array>

namespace orvanta {

std::string base64url(std::span<const std::uint8_t> bytes) {
  constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  // The length counts the NUL: 44 for 32 bytes, cut to 43 below.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), variant);
  out.resize(out.size() - 1);  // the encoder's terminating NUL
  return out;
}

Result<std::string> make_verifier(Random& random) {
  std::array<std::uint8_t, verifier_random_bytes> bytes{};
  if (auto filled = random.fill(bytes); !filled) return std::unexpected(filled.error());
  std::string verifier = base64url(bytes);
  // A plain memset on an array about to die could be optimized away.
  sodium_memzero(bytes.data(), bytes.size());
  return verifier;
}

std::string s256_challenge(std::string_view verifier) {
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  // Hashes the verifier's characters, not the random bytes behind them.
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(verifier.data()),
                     verifier.size());
  return base64url(digest);
}

}  // namespace orvanta
