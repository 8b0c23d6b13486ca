// HttpClient over WinHTTP. Certificates and host names are always checked by the system; a test
// build adds its one test certificate for the dashboard's host only, as the Linux client does.
// There is no switch that turns checking off. Only https addresses are fetched, redirects are
// answered rather than followed, and the time limits and size cap of the request hold.
//
// WinHTTP runs asynchronously underneath, so that a stop request or the overall time limit
// ends a transfer within a twentieth of a second, whatever it is waiting for.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ports/http_client.h"

namespace orvanta::windows_shell {

// One extra trusted certificate (PEM) for requests to one host name.
struct ExtraTrust {
  std::string pem;
  std::string host;
};

class WinHttpClient final : public HttpClient {
 public:
  explicit WinHttpClient(std::optional<ExtraTrust> extra = std::nullopt);
  Result<HttpResponse> get(const HttpRequest& request) override;

 private:
  std::string extra_host_;
  std::vector<unsigned char> extra_der_;  // empty: no extra trust
};

// The client this build uses: with the compiled-in test certificate for the dashboard's host
// when the build has one, else trusting the system's roots only.
std::unique_ptr<HttpClient> make_http_client();

}  // namespace orvanta::windows_shell
