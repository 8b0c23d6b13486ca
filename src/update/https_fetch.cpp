/*
 * Follows redirects by hand, one GET per hop, so that each target is parsed and its scheme checked
 * before anything is requested from it.
 */
#include "update/https_fetch.h"

#include "update/quoted.h"
#include "url/url.h"

namespace orvanta::update {

bool is_https_url(std::string_view address) {
  auto url = url::Url::parse(address);
  return url && url->scheme() == "https";
}

Result<HttpResponse> fetch_following_https(HttpClient& http, HttpRequest request) {
  for (int hop = 0;; ++hop) {
    auto response = http.get(request);
    if (!response) return response;
    bool redirect = response->status == 301 || response->status == 302 || response->status == 303 ||
                    response->status == 307 || response->status == 308;
    if (!redirect || response->location.empty()) return response;
    // `hop` counts the redirects already followed. With a limit of 5, a sixth redirect answer ends
    // the loop, after six GETs.
    if (hop == max_redirects)
      return fail("redirects", "too many redirects from " + quote_untrusted(request.url));
    auto target = url::Url::parse(response->location, request.url);
    if (!target || target->scheme() != "https")
      return fail("not-https", "refused a redirect to a non-https address: " +
                                   quote_untrusted(response->location));
    request.url = target->href();
  }
}

}  // namespace orvanta::update
