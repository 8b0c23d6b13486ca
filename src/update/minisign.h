// Minisign public keys and signatures, as the update settings and manifest carry them: each
// whole file base64-encoded once more. Decoding checks shape only; `verify` does the
// cryptography with libsodium (Ed25519, BLAKE2b-512).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ports/error.h"

namespace orvanta::update::minisign {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED": signed the BLAKE2b-512 digest; "Ed": signed the bytes
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// `encoded` is the base64 of a public key file: an untrusted comment line, then the base64 of
// "Ed", the key id and the key. Error code "update-key".
Result<PublicKey> decode_public_key(std::string_view encoded);

// `encoded` is the base64 of a signature file: untrusted comment, signature line, trusted
// comment line, global signature line. Error code "signature".
Result<Signature> decode_signature(std::string_view encoded);

// The key id first, so a package signed by another key is refused before any cryptography;
// then the signature over the bytes (or their digest), then the global signature that binds
// the trusted comment. Error codes "key-id", "signature".
Status verify(const PublicKey& key, const Signature& signature,
              std::span<const std::uint8_t> message);

// Error "key-id" unless the signature was made with this key.
Status check_key_id(const PublicKey& key, const Signature& signature);

using Digest = std::array<std::uint8_t, 64>;

// BLAKE2b-512 over a message given in pieces, for "ED" signatures of packages too large to
// want in memory at once.
class PrehashStream {
 public:
  PrehashStream();
  void update(std::span<const std::uint8_t> bytes);
  Digest finish();

 private:
  // libsodium's crypto_generichash_state, kept opaque here (size checked where it is used).
  alignas(64) unsigned char state_[384];
};

// As verify, for an "ED" signature with the message already hashed by PrehashStream.
Status verify_digest(const PublicKey& key, const Signature& signature, const Digest& digest);

// The remainder of the first tab-separated field of the trusted comment that starts with
// "version:", if any.
std::optional<std::string_view> signed_version(std::string_view trusted_comment);

// Hex of the key id as minisign prints it (the 8 bytes read as a little-endian number).
std::string key_id_hex(const KeyId& id);

}  // namespace orvanta::update::minisign
