/*
 * Decodes minisign keys and signatures and checks packages against them with libsodium. Both
 * decoders undo the outer base64, split the text into lines, then decode the inner lines and copy
 * fixed byte ranges out of them. Checking goes from the key id to the package signature to the
 * global signature. `verify` takes the whole message and, for a prehashed signature, hashes it and
 * continues in `verify_digest`; a caller that reads the package in pieces feeds a PrehashStream
 * and calls `verify_digest` itself. The trusted comment, and what `signed_version` reads from it,
 * is proven only once one of these has succeeded.
 */
#include "update/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace orvanta::update::minisign {
namespace {

constexpr std::string_view trusted_prefix = "trusted comment: ";

bool sodium_ready() {
  // sodium_init is idempotent and thread-safe; it picks the fastest BLAKE2b for this CPU.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Strict base64 (standard alphabet, padding required, no stray bits). The outer layer, which
// people paste from `base64` output, may be wrapped, so it allows line breaks and spaces.
std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text, const char* ignore) {
  // Four characters carry at most three bytes, and the extra 3 covers a remainder and keeps the
  // buffer non-empty. For 56 characters that gives 45 bytes of room, enough for the 42 of a key
  // line.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at the first character it does not accept and still
  // reports success. Comparing `end` with the end of the text is what rejects trailing garbage.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), ignore, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// Splits a decoded file into lines at '\n', dropping one '\r' before each break.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // A final '\n' adds no empty line: "a\nb\n" gives two lines, and empty text gives none. The
  // lines are views, so the text must outlive them.
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == text.npos ? text.npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == text.npos) break;
    start = nl + 1;
  }
  return lines;
}

// Accepts both spellings for a key. `decode_signature` compares the letters itself, because there
// the case of the second one selects the mode.
bool is_ed(std::uint8_t a, std::uint8_t b) { return a == 'E' && (b == 'd' || b == 'D'); }

}  // namespace

Result<PublicKey> decode_public_key(std::string_view encoded) {
  if (encoded.empty()) return fail("update-key", "no update key is set in this build");
  auto file = from_base64(encoded, " \t\r\n");
  if (!file) return fail("update-key", "the update key is not valid base64");
  // `text` and `lines` point into the buffer of `file`, which has to stay alive and unchanged
  // until the last line is read.
  std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
  auto lines = split_lines(text);
  if (lines.size() < 2) return fail("update-key", "the update key file has no key line");
  auto raw = from_base64(lines[1], nullptr);
  // 42 bytes are 2 algorithm letters, 8 of key id and 32 of key, hence the offsets 2 and 10 below.
  // The exact size check keeps those copies in bounds.
  if (!raw || raw->size() != 42)
    return fail("update-key", "the update key line is not 42 bytes of base64");
  if (!is_ed((*raw)[0], (*raw)[1]))
    return fail("update-key", "the update key is not an Ed25519 key");
  PublicKey key;
  std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw->begin() + 10, 32, key.key.begin());
  return key;
}

Result<Signature> decode_signature(std::string_view encoded) {
  auto file = from_base64(encoded, " \t\r\n");
  if (!file) return fail("signature", "the signature is not valid base64");
  std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
  auto lines = split_lines(text);
  if (lines.size() < 4) return fail("signature", "the signature file has fewer than four lines");

  auto raw = from_base64(lines[1], nullptr);
  // 74 bytes are 2 algorithm letters, 8 of key id and 64 of signature.
  if (!raw || raw->size() != 74)
    return fail("signature", "the signature line is not 74 bytes of base64");
  Signature sig;
  if ((*raw)[0] == 'E' && (*raw)[1] == 'd') {
    sig.prehashed = false;
  } else if ((*raw)[0] == 'E' && (*raw)[1] == 'D') {
    sig.prehashed = true;
  } else {
    return fail("signature", "unknown signature algorithm");
  }
  std::copy_n(raw->begin() + 2, 8, sig.key_id.begin());
  std::copy_n(raw->begin() + 10, 64, sig.signature.begin());

  if (!lines[2].starts_with(trusted_prefix))
    return fail("signature", "the third line is not a trusted comment");
  // The prefix is left out because the global signature covers only the text after it. The
  // assignment copies the text, so the result does not depend on `file`.
  sig.trusted_comment = lines[2].substr(trusted_prefix.size());

  auto global = from_base64(lines[3], nullptr);
  if (!global || global->size() != 64)
    return fail("signature", "the global signature line is not 64 bytes of base64");
  std::copy_n(global->begin(), 64, sig.global_signature.begin());
  return sig;
}

// The casts below place libsodium's state in `state_`; a library whose state needs more room or a
// stricter alignment stops the build here.
static_assert(sizeof(crypto_generichash_state) <= sizeof(PrehashStream) &&
              alignof(crypto_generichash_state) <= 64);

PrehashStream::PrehashStream() {
  sodium_ready();
  // No key is passed, so this is the plain hash. The output length set here has to equal the one
  // given in `finish`: both are 64.
  crypto_generichash_init(reinterpret_cast<crypto_generichash_state*>(state_), nullptr, 0,
                          crypto_generichash_BYTES_MAX);
}

void PrehashStream::update(std::span<const std::uint8_t> bytes) {
  crypto_generichash_update(reinterpret_cast<crypto_generichash_state*>(state_), bytes.data(),
                            bytes.size());
}

// Ends the stream: the state cannot take more bytes or be finished a second time.
Digest PrehashStream::finish() {
  Digest digest{};
  crypto_generichash_final(reinterpret_cast<crypto_generichash_state*>(state_), digest.data(),
                           digest.size());
  return digest;
}

Status check_key_id(const PublicKey& key, const Signature& sig) {
  if (key.key_id == sig.key_id) return {};
  return fail("key-id", "the package was signed with key " + key_id_hex(sig.key_id) +
                            ", not the update key " + key_id_hex(key.key_id));
}

namespace {

// The global signature binds the trusted comment (and so its version field) to the signature.
Status verify_global(const PublicKey& key, const Signature& sig) {
  // The signed message is the 64 raw signature bytes followed directly by the comment text, so a
  // 20-byte comment makes 84 bytes. Any other order or a separator would make every check fail.
  std::vector<std::uint8_t> global_message(sig.signature.begin(), sig.signature.end());
  global_message.insert(global_message.end(), sig.trusted_comment.begin(),
                        sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), global_message.data(),
                                  global_message.size(), key.key.data()) != 0)
    return fail("signature", "the trusted comment's signature does not verify");
  return {};
}

}  // namespace

Status verify_digest(const PublicKey& key, const Signature& sig, const Digest& digest) {
  if (auto same = check_key_id(key, sig); !same) return same;
  if (!sodium_ready()) return fail("signature", "the crypto library could not start");
  // The mode comes from the signature itself, so a caller holding only a digest has to be turned
  // away here; an "Ed" signature needs `verify` with the full bytes.
  if (!sig.prehashed)
    return fail("signature", "an \"Ed\" signature covers the bytes, not a digest");
  if (crypto_sign_verify_detached(sig.signature.data(), digest.data(), digest.size(),
                                  key.key.data()) != 0)
    return fail("signature", "the package signature does not verify");
  return verify_global(key, sig);
}

Status verify(const PublicKey& key, const Signature& sig, std::span<const std::uint8_t> message) {
  if (auto same = check_key_id(key, sig); !same) return same;
  if (!sodium_ready()) return fail("signature", "the crypto library could not start");
  if (sig.prehashed) {
    PrehashStream hash;
    hash.update(message);
    // This path ends in `verify_digest`, which checks the global signature too, so both modes
    // cover the trusted comment.
    return verify_digest(key, sig, hash.finish());
  }
  if (crypto_sign_verify_detached(sig.signature.data(), message.data(), message.size(),
                                  key.key.data()) != 0)
    return fail("signature", "the package signature does not verify");
  return verify_global(key, sig);
}

// For "timestamp:1\tversion:1.4.0" the first field ends at the tab at 11, the search resumes at 12
// and the answer is "1.4.0". A bare "version:" gives an empty view, not nullopt. The view points
// into `comment`.
std::optional<std::string_view> signed_version(std::string_view comment) {
  constexpr std::string_view prefix = "version:";
  std::size_t start = 0;
  while (true) {
    std::size_t tab = comment.find('\t', start);
    std::string_view field =
        comment.substr(start, tab == comment.npos ? comment.npos : tab - start);
    if (field.starts_with(prefix)) return field.substr(prefix.size());
    if (tab == comment.npos) return std::nullopt;
    start = tab + 1;
  }
}

std::string key_id_hex(const KeyId& id) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  // Runs from the last byte to the first, so bytes 01 02 ... 08 print as "0807060504030201".
  // Testing before the decrement lets the unsigned index stop at 0 without wrapping into the body.
  for (std::size_t i = id.size(); i-- > 0;) {
    out += hex[id[i] >> 4];
    out += hex[id[i] & 0xF];
  }
  return out;
}

}  // namespace orvanta::update::minisign
