// The key and signature decoders and the verifier on arbitrary input. The first byte picks
// the layer: the outer base64 as the manifest carries it, or the file text inside it (which
// random bytes would rarely reach through valid base64).
#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "update/minisign.h"
#include "update/updater.h"

namespace {

constexpr std::string_view fixture_key =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMkYxMjRGRjc2QTdGQzk3QQpSV1I2eVg5cTkwOFNMOThYNHkyaXAxdTls"
    "a053NUFjak1YWlBCa2JXY3ptTi8wMk5YNkFtRDJOSAo=";

std::string to_base64(std::string_view bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string encoded = data[0] & 1 ? to_base64(rest) : std::string(rest);

  (void)orvanta::update::minisign::decode_public_key(encoded);

  orvanta::update::UpdateSettings settings;
  settings.pubkey = fixture_key;
  orvanta::update::AvailableUpdate update;
  update.version = "1.4.0";
  update.signature = encoded;
  static const std::string package = "Orvanta Studio fixture package\n";
  std::vector<std::uint8_t> bytes(package.begin(), package.end());
  // Whatever the input, an accepted signature covers these bytes and no others.
  if (orvanta::update::verify(settings, update, bytes)) {
    bytes[0] ^= 1;
    if (orvanta::update::verify(settings, update, bytes)) std::abort();
  }
  return 0;
}
