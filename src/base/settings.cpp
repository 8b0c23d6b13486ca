/*
 * Turns the build's configured values into one AppSettings, or into the first error met, with no
 * partial settings. The production address is checked before anything is derived from it, because
 * the permission scope and the update endpoint are made by appending to its raw text.
 */
#include "base/settings.h"

#include "base/names.h"
#include "build_config.h"

namespace orvanta {

Result<url::Url> parse_production_url(std::string_view text) {
  auto parsed = url::Url::parse(text);
  if (!parsed)
    return fail("production-url", "production url: not a valid URL: " + std::string(text));
  // The dashboard origin must be an https origin: scheme and host, nothing else.
  if (parsed->scheme() != "https" || parsed->hostname().empty() || parsed->pathname() != "/" ||
      parsed->query() || !parsed->hash().empty() || !parsed->username().empty() ||
      !parsed->password().empty() || (!text.empty() && text.back() == '/')) {
    return fail("production-url",
                "production url: must be an https origin without path: " + std::string(text));
  }
  return *parsed;
}

Result<AppSettings> build_settings() {
  auto origin = parse_production_url(build::production_url);
  if (!origin) return std::unexpected(origin.error());
  std::string base(build::production_url);
  auto scope = url::UrlPattern::parse(base + "/*");
  if (!scope) return fail("settings", "permission scope: invalid URL pattern " + base + "/*");
  std::optional<url::Url> accounts_stand_in;
  // Optional: when empty, the field stays unset. A value that is present but unparsable or not
  // https fails the whole settings; unlike the production address, it may carry a path.
  if (!build::accounts_stand_in.empty()) {
    accounts_stand_in = url::Url::parse(build::accounts_stand_in);
    if (!accounts_stand_in || accounts_stand_in->scheme() != "https") {
      return fail("settings",
                  "accounts stand-in: not an https URL: " + std::string(build::accounts_stand_in));
    }
  }
  return AppSettings{
      .product_name = names::product_name,
      .version = names::version,
      .identifier = names::identifier,
      .production_url = *origin,
      .deep_link_scheme = std::string(names::deep_link_scheme),
      .update_endpoint = base + "/desktop-updates/latest.json",
      .update_pubkey = std::string(build::update_pubkey),
      .main_scope = *scope,
      .accounts_stand_in = std::move(accounts_stand_in),
  };
}

}  // namespace orvanta
