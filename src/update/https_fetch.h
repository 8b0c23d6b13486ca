// One GET through the HttpClient port that follows a few redirects, each to an https address
// only: a redirect may move a request to another host, never off TLS.
#pragma once

#include "ports/error.h"
#include "ports/http_client.h"

namespace orvanta::update {

inline constexpr int max_redirects = 5;

// Error codes: those of HttpClient, "not-https" for a redirect elsewhere, "redirects" when
// there are too many. A 3xx answer without a target comes back as it is.
Result<HttpResponse> fetch_following_https(HttpClient& http, HttpRequest request);

// True for addresses that parse as URLs with the https scheme.
bool is_https_url(std::string_view address);

}  // namespace orvanta::update
