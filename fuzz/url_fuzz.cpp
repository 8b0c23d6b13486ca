// libFuzzer target for the URL library. Any input must give a URL or a failure without a
// sanitizer report, and every URL must be a fixed point: its href parses to the same URL.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

#include "url/url.h"
#include "url/url_pattern.h"

namespace {

using orvanta::url::Url;

[[noreturn]] void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

void check_url(const Url& url) {
  const std::string& href = url.href();
  for (char c : href) {
    // Everything outside printable ASCII is percent-encoded or punycoded.
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
      fail("href is not printable ASCII", href);
    }
  }
  const auto again = Url::parse(href);
  if (!again) fail("href does not parse", href);
  if (again->href() != href) fail("href is not a fixed point", href + " -> " + again->href());
  if (again->origin() != url.origin() || again->pathname() != url.pathname() ||
      again->search() != url.search() || again->hash() != url.hash() ||
      again->host() != url.host() || again->username() != url.username() ||
      again->password() != url.password()) {
    fail("components change on reparse", href);
  }
  if (!url.same_origin(url) && url.origin() != "null") fail("not same origin as itself", href);
}

// Bases that reach each relative branch: special, file with a drive, non-special with a
// host, and an opaque path.
constexpr const char* bases[] = {
    "https://user:pw@h.test:8443/a/b?q#f",
    "file:///C:/dir/file",
    "web+demo://host/a/b",
    "mailto:someone@example.com",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (auto url = Url::parse(input)) check_url(*url);
  // The first byte picks a base, so one corpus covers relative parsing too.
  if (!input.empty()) {
    const auto base = Url::parse(bases[static_cast<unsigned char>(input[0]) % std::size(bases)]);
    if (auto url = Url::parse(input.substr(1), &*base)) check_url(*url);
  }

  // The form reader's output always round-trips through the serialiser.
  const auto pairs = orvanta::url::parse_form(input);
  if (orvanta::url::parse_form(orvanta::url::serialize_form(pairs)) != pairs) {
    fail("form pairs do not round-trip", input);
  }

  if (auto pattern = orvanta::url::UrlPattern::parse(input)) {
    if (auto url = Url::parse("https://h.test/a?b#c")) (void)pattern->matches(*url);
  }
  return 0;
}
