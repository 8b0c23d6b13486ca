// The fixed settings of this build, compiled in from build_config.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ports/error.h"
#include "url/url.h"
#include "url/url_pattern.h"

namespace orvanta {

struct AppSettings {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  url::Url production_url;
  std::string deep_link_scheme;  // "orvantastudio"
  std::string update_endpoint;   // production_url + "/desktop-updates/latest.json"
  std::string update_pubkey;     // base64 of a minisign public key file
  url::UrlPattern main_scope;    // production_url + "/*"
  // Test builds: a local origin that plays Google's accounts host, so the desktop sign-in runs
  // end to end against the demo dashboard. Nothing in a release build.
  std::optional<url::Url> accounts_stand_in;
};

// Parses `production_url`; the error message begins with "production url".
Result<url::Url> parse_production_url(std::string_view text);

// Builds the complete record from the compiled-in values.
Result<AppSettings> build_settings();

}  // namespace orvanta
