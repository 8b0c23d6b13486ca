// The Windows build's signer: minisign's key and signature formats written with libsodium, as
// the tool writes them (Ed25519; "Ed" signs the bytes, "ED" their BLAKE2b-512 digest; the
// global signature covers the signature and the trusted comment). A Windows test run has no
// minisign to call; the Linux build checks the same verifier against the real tool, and the
// committed fixtures made by the tool verify on both.
#include "support/minisign_signer.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <fstream>
#include <random>
#include <sstream>

namespace orvanta::testing {
namespace {

// key.sec holds the key id (8 bytes) and the Ed25519 secret key, raw.
constexpr std::size_t key_id_size = 8;

std::string read_all(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void write_all(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string bytes_of(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

std::string ed25519(std::string_view message, std::string_view secret_key) {
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       reinterpret_cast<const unsigned char*>(secret_key.data()));
  return bytes_of(signature.data(), signature.size());
}

}  // namespace

MinisignSigner::MinisignSigner() {
  if (sodium_init() < 0) {
    ADD_FAILURE() << "libsodium did not start";
    return;
  }
  std::random_device random;
  for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
    auto dir =
        std::filesystem::temp_directory_path() / ("orvanta-minisign-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(dir, error)) dir_ = dir;
  }
  if (dir_.empty()) {
    ADD_FAILURE() << "cannot make a temporary folder";
    return;
  }
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key{};
  std::array<unsigned char, key_id_size> key_id{};
  crypto_sign_keypair(public_key.data(), secret_key.data());
  randombytes_buf(key_id.data(), key_id.size());
  const std::string id = bytes_of(key_id.data(), key_id.size());
  write_all(dir_ / "key.sec", id + bytes_of(secret_key.data(), secret_key.size()));
  write_all(dir_ / "key.pub",
            "untrusted comment: minisign public key\n" +
                to_base64("Ed" + id + bytes_of(public_key.data(), public_key.size())) + "\n");
}

MinisignSigner::~MinisignSigner() {
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

std::string MinisignSigner::public_key_setting() const {
  return to_base64(read_all(dir_ / "key.pub"));
}

std::string MinisignSigner::sign(std::span<const std::uint8_t> data,
                                 std::string_view trusted_comment, bool legacy) const {
  const std::string key = read_all(dir_ / "key.sec");
  if (key.size() != key_id_size + crypto_sign_SECRETKEYBYTES) {
    ADD_FAILURE() << "the signer has no key";
    return {};
  }
  const std::string id = key.substr(0, key_id_size);
  const std::string secret = key.substr(key_id_size);
  std::string message(reinterpret_cast<const char*>(data.data()), data.size());
  if (!legacy) {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    message = bytes_of(digest.data(), digest.size());
  }
  const std::string signature = ed25519(message, secret);
  const std::string global = ed25519(signature + std::string(trusted_comment), secret);
  const std::string file = "untrusted comment: signature from minisign secret key\n" +
                           to_base64((legacy ? "Ed" : "ED") + id + signature) +
                           "\ntrusted comment: " + std::string(trusted_comment) + "\n" +
                           to_base64(global) + "\n";
  return to_base64(file);
}

}  // namespace orvanta::testing
