// A blocking HTTPS client for the update task's worker thread. Certificates and host names are
// always verified; a test build additionally trusts its one compiled-in test certificate.
// Redirects are not followed here: a 3xx answer comes back with its target in `location`, so
// the caller decides which addresses it will go on to.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "ports/error.h"

namespace orvanta {

// Where a streamed body goes, piece by piece as it arrives.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // An error ends the transfer, and the request answers with it.
  virtual Status write(std::span<const std::uint8_t> piece) = 0;
};

struct HttpRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::uint64_t max_body_bytes = 1 << 20;
  std::chrono::seconds connect_timeout{30};
  // The transfer fails when not a single byte arrives for this long (connecting included).
  std::chrono::seconds stall_timeout{60};
  // The whole exchange must end within this time; zero means no overall limit.
  std::chrono::seconds total_timeout{0};
  // Requesting a stop ends the transfer within about a second (error "cancelled").
  std::stop_token stop;
  // When set, the body of a 2xx answer goes here as it arrives, in pieces of at most
  // `max_body_piece` bytes, and the response's body stays empty; the body of any other answer
  // is dropped. A body of any size then costs a piece of memory, and `max_body_bytes` is held
  // while it arrives: the transfer ends at the first byte past it.
  BodySink* body_sink = nullptr;
};

inline constexpr std::size_t max_body_piece = 64 * 1024;

struct HttpResponse {
  long status = 0;
  std::vector<std::uint8_t> body;
  std::string location;  // the absolute redirect target of a 3xx answer, else empty
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Error codes: "network" (no connection, TLS, time-out), "too-large" (body over the cap),
  // "cancelled" (the request's stop token fired), or the body sink's own error.
  virtual Result<HttpResponse> get(const HttpRequest& request) = 0;
};

}  // namespace orvanta
