// Signs test data with Debian's `minisign` and a throw-away key pair made in a temporary
// folder, so signature tests check our verifier against the real tool's output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::testing {

std::string to_base64(std::string_view bytes);
std::string from_base64(std::string_view text);

class MinisignSigner {
 public:
  MinisignSigner();  // makes the key pair; fails the calling test when minisign is missing
  ~MinisignSigner();
  MinisignSigner(const MinisignSigner&) = delete;
  MinisignSigner& operator=(const MinisignSigner&) = delete;

  // The update-key setting: base64 of the public key file.
  std::string public_key_setting() const;
  // The manifest's signature string: base64 of the .minisig file. `legacy` signs the bytes
  // themselves ("Ed"); otherwise minisign's default prehashed form ("ED").
  std::string sign(std::span<const std::uint8_t> data, std::string_view trusted_comment,
                   bool legacy = false) const;

 private:
  std::filesystem::path dir_;
};

}  // namespace orvanta::testing
