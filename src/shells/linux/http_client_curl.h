// HttpClient over libcurl. Certificates and host names are always verified against the
// system's roots; a test build adds its one test certificate for the dashboard's host only.
// There is no switch that turns verification off.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ports/http_client.h"

namespace orvanta::linux_shell {

// One extra trusted certificate (PEM) for requests to one host name.
struct ExtraTrust {
  std::string pem;
  std::string host;
};

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(std::optional<ExtraTrust> extra = std::nullopt);
  Result<HttpResponse> get(const HttpRequest& request) override;

 private:
  std::optional<ExtraTrust> extra_;
  // The system bundle followed by the extra certificate: curl takes an in-memory bundle in
  // place of its CA file, so the system's roots have to come along.
  std::string extra_bundle_;
  std::once_flag bundle_made_;
};

// The client this build uses: with the compiled-in test certificate for the dashboard's host
// when the build has one, else trusting the system's roots only.
std::unique_ptr<HttpClient> make_http_client();

}  // namespace orvanta::linux_shell
