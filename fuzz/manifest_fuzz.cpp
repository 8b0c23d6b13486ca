// The manifest reader and the update decision on arbitrary bodies, plus the version and
// date parsers on the raw input, with the invariants they promise.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/manifest.h"
#include "update/rfc3339.h"
#include "update/semver.h"
#include "update/updater.h"

namespace {

// A well-formed key, so the decision gets past the fail-closed key check.
constexpr std::string_view fixture_key =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMkYxMjRGRjc2QTdGQzk3QQpSV1I2eVg5cTkwOFNMOThYNHkyaXAxdTls"
    "a053NUFjak1YWlBCa2JXY3ptTi8wMk5YNkFtRDJOSAo=";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto v = orvanta::update::Version::parse_tagged(text)) {
    // The canonical text parses back to an equal version.
    auto again = orvanta::update::Version::parse(v->to_string());
    if (!again || *again != *v) std::abort();
  }
  (void)orvanta::update::parse_rfc3339(text);
  (void)orvanta::update::read_manifest(text);

  orvanta::update::UpdateSettings settings;
  settings.pubkey = fixture_key;
  settings.current_version = "0.1.6";
  settings.target = orvanta::update::target_for(orvanta::update::TargetOs::linux);
  if (auto decision = orvanta::update::decide(settings, text); decision && *decision) {
    // An update is always newer, over https, with an entry chosen.
    auto offered = orvanta::update::Version::parse((*decision)->version);
    if (!offered || *offered <= *orvanta::update::Version::parse("0.1.6")) std::abort();
    if (!(*decision)->url.starts_with("https:")) std::abort();
  }
  return 0;
}
