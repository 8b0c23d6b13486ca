/*
 * Converts between bytes and standard padded base64 with libsodium.
 */
#include "support/minisign_signer.h"

#include <sodium.h>

namespace orvanta::testing {

std::string to_base64(std::string_view bytes) {
  // The length counts a terminating NUL: 3 bytes need 4 characters, so 5 here, cut back to 4
  // below.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// Malformed text gives an empty string, as empty text does.
std::string from_base64(std::string_view text) {
  // Decoded bytes never outnumber the characters, so this is room enough.
  std::string out(text.size(), '\0');
  size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return {};
  out.resize(length);
  return out;
}

}  // namespace orvanta::testing
