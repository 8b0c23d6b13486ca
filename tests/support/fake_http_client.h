// A recording HttpClient: answers from a table keyed by URL and keeps every request it got.
// A URL without an answer fails like an unreachable host.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ports/http_client.h"

namespace orvanta::testing {

inline HttpResponse answer(long status, std::string body = {}, std::string location = {}) {
  return HttpResponse{status, std::vector<std::uint8_t>(body.begin(), body.end()), std::move(location)};
}

class FakeHttpClient final : public HttpClient {
 public:
  std::map<std::string, Result<HttpResponse>> answers;
  std::vector<HttpRequest> requests;

  Result<HttpResponse> get(const HttpRequest& request) override {
    requests.push_back(request);
    auto it = answers.find(request.url);
    if (it == answers.end()) return fail("network", "could not connect to " + request.url);
    return it->second;
  }

  std::vector<std::string> urls() const {
    std::vector<std::string> out;
    for (const auto& r : requests) out.push_back(r.url);
    return out;
  }
};

}  // namespace orvanta::testing
