// The update client's HTTP, run in a helper process (modules/http-fetch beside the program)
// for each request. libcurl brings its TLS library, SSH, LDAP and Kerberos along: loaded into
// the program, even only on the first update check, they stayed mapped and dirty for the rest
// of its run (about 4.8 MB of the UI process). The helper takes them with it when it ends.
#pragma once

#include <filesystem>

#include "ports/http_client.h"

namespace orvanta::linux_shell {

// The helper's path for a program at `program`.
std::filesystem::path http_helper_path(const std::filesystem::path& program);

// Starts the helper for every request, hands it the request over a socket and reads its
// answer as it arrives: a streamed body goes on to the request's sink piece by piece, so
// neither process holds more than a piece of it. A stop request ends the helper at once. A helper that cannot be started, dies or
// answers anything but a whole, well-formed answer fails the request as a network failure
// would, with the reason; the start of the program never depends on it.
class ProcessHttpClient final : public HttpClient {
 public:
  explicit ProcessHttpClient(std::filesystem::path helper) : helper_(std::move(helper)) {}
  Result<HttpResponse> get(const HttpRequest& request) override;

  // The most the last request held of the helper's answer at once, in bytes; tests look at it.
  std::size_t largest_buffer() const { return largest_buffer_; }

 private:
  std::filesystem::path helper_;
  std::size_t largest_buffer_ = 0;
};

// The helper's side: reads one request from `input`, makes it with `client` and sends the
// answer on `output`, a socket (the helper's standard output is one). Returns the process's
// exit status.
int serve_http_request(HttpClient& client, int input, int output);

}  // namespace orvanta::linux_shell
