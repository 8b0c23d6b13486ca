// A recording HttpClient: answers from a table keyed by URL and keeps every request it got.
// A URL without an answer fails like an unreachable host. A request with a body sink gets a
// 2xx body in pieces, held to the request's cap while it arrives, as the real clients do; a
// body made by `streamed` is generated piece by piece, so a test can send a package of any
// size without the fake holding it.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ports/http_client.h"

namespace orvanta::testing {

inline HttpResponse answer(long status, std::string body = {}, std::string location = {}) {
  return HttpResponse{status, std::vector<std::uint8_t>(body.begin(), body.end()),
                      std::move(location)};
}

// A body of `size` bytes, byte i being `byte(i)`, made as it is sent.
struct StreamedBody {
  std::uint64_t size = 0;
  std::function<std::uint8_t(std::uint64_t)> byte;
};

class FakeHttpClient final : public HttpClient {
 public:
  std::map<std::string, Result<HttpResponse>> answers;
  std::map<std::string, StreamedBody> streamed;  // 200 answers made as they are sent
  std::vector<HttpRequest> requests;
  std::size_t largest_piece = 0;  // the most handed to a sink at once
  std::uint64_t sent_to_sink = 0;

  Result<HttpResponse> get(const HttpRequest& request) override {
    requests.push_back(request);
    if (auto it = streamed.find(request.url); it != streamed.end())
      return stream(request, it->second);
    auto it = answers.find(request.url);
    if (it == answers.end()) return fail("network", "could not connect to " + request.url);
    if (!it->second || !request.body_sink) return it->second;
    HttpResponse response = *it->second;
    const std::vector<std::uint8_t> body = std::exchange(response.body, {});
    if (response.status < 200 || response.status > 299) return response;
    auto sent =
        stream(request, StreamedBody{body.size(), [&body](std::uint64_t i) { return body[i]; }});
    if (!sent) return sent;
    sent->status = response.status;
    sent->location = response.location;
    return sent;
  }

  std::vector<std::string> urls() const {
    std::vector<std::string> out;
    for (const auto& r : requests) out.push_back(r.url);
    return out;
  }

 private:
  Result<HttpResponse> stream(const HttpRequest& request, const StreamedBody& body) {
    if (!request.body_sink) return fail("network", "the fake streams only into a sink");
    std::vector<std::uint8_t> piece;
    for (std::uint64_t at = 0; at < body.size;) {
      const auto size =
          static_cast<std::size_t>(std::min<std::uint64_t>(max_body_piece, body.size - at));
      if (at + size > request.max_body_bytes) {
        return fail("too-large", "the answer from " + request.url + " is larger than " +
                                     std::to_string(request.max_body_bytes) + " bytes");
      }
      piece.resize(size);
      for (std::size_t i = 0; i < size; ++i) piece[i] = body.byte(at + i);
      if (auto written = request.body_sink->write(piece); !written)
        return std::unexpected(written.error());
      largest_piece = std::max(largest_piece, size);
      sent_to_sink += size;
      at += size;
    }
    return HttpResponse{200, {}, {}};
  }
};

}  // namespace orvanta::testing
