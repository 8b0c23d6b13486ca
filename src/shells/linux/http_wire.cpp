#include "shells/linux/http_wire.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace orvanta::linux_shell::http_wire {
namespace {

void put(std::string& out, std::string_view field) {
  out += std::to_string(field.size());
  out += ':';
  out += field;
  out += ',';
}

void put_number(std::string& out, std::uint64_t value) { put(out, std::to_string(value)); }

// Reads fields off the front of a message; the first fault sticks, and every later read fails.
class Reader {
 public:
  explicit Reader(std::string_view rest) : rest_(rest) {}

  std::optional<std::string_view> field() {
    const auto colon = rest_.find(':');
    // A length has 1 to 20 digits (any size_t) and no sign or leading zero.
    if (colon == std::string_view::npos || colon == 0 || colon > 20 ||
        (colon > 1 && rest_[0] == '0'))
      return nullopt_and_stop();
    std::size_t length = 0;
    const auto [end, ec] = std::from_chars(rest_.data(), rest_.data() + colon, length);
    if (ec != std::errc() || end != rest_.data() + colon) return nullopt_and_stop();
    const std::string_view after = rest_.substr(colon + 1);
    if (length >= after.size() || after[length] != ',') return nullopt_and_stop();
    rest_ = after.substr(length + 1);
    return after.substr(0, length);
  }

  template <class Number>
  std::optional<Number> number() {
    auto text = field();
    std::uint64_t value = 0;
    if (!text || text->empty() || (text->size() > 1 && (*text)[0] == '0')) return nullopt_and_stop();
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size() ||
        value > static_cast<std::uint64_t>(std::numeric_limits<Number>::max()))
      return nullopt_and_stop();
    return static_cast<Number>(value);
  }

  bool done() const { return rest_.empty(); }
  bool failed() const { return failed_; }

 private:
  std::nullopt_t nullopt_and_stop() {
    rest_ = {};
    failed_ = true;
    return std::nullopt;
  }
  std::string_view rest_;
  bool failed_ = false;
};

constexpr std::string_view request_tag = "request";
constexpr std::string_view answer_tag = "answer";

}  // namespace

std::string encode_request(const HttpRequest& request) {
  std::string out;
  put(out, request_tag);
  put(out, request.url);
  put_number(out, request.max_body_bytes);
  put_number(out, static_cast<std::uint64_t>(request.connect_timeout.count()));
  put_number(out, static_cast<std::uint64_t>(request.stall_timeout.count()));
  put_number(out, static_cast<std::uint64_t>(request.total_timeout.count()));
  put_number(out, request.headers.size());
  for (const auto& [name, value] : request.headers) {
    put(out, name);
    put(out, value);
  }
  return out;
}

std::optional<HttpRequest> decode_request(std::string_view message) {
  Reader in(message);
  if (in.field() != request_tag) return std::nullopt;
  HttpRequest request;
  auto url = in.field();
  auto max_body = in.number<std::uint64_t>();
  auto connect = in.number<std::uint32_t>();
  auto stall = in.number<std::uint32_t>();
  auto total = in.number<std::uint32_t>();
  auto count = in.number<std::uint32_t>();
  if (in.failed()) return std::nullopt;
  request.url = *url;
  request.max_body_bytes = *max_body;
  request.connect_timeout = std::chrono::seconds(*connect);
  request.stall_timeout = std::chrono::seconds(*stall);
  request.total_timeout = std::chrono::seconds(*total);
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto name = in.field();
    auto value = in.field();
    if (in.failed()) return std::nullopt;
    request.headers.emplace_back(*name, *value);
  }
  if (!in.done()) return std::nullopt;
  return request;
}

std::string encode_answer(const Result<HttpResponse>& answer) {
  std::string out;
  put(out, answer_tag);
  if (!answer) {
    put(out, "error");
    put(out, answer.error().code);
    put(out, answer.error().message);
    return out;
  }
  put(out, "ok");
  put_number(out, static_cast<std::uint64_t>(answer->status < 0 ? 0 : answer->status));
  put(out, answer->location);
  put(out, std::string_view(reinterpret_cast<const char*>(answer->body.data()), answer->body.size()));
  return out;
}

std::optional<Result<HttpResponse>> decode_answer(std::string_view message) {
  Reader in(message);
  if (in.field() != answer_tag) return std::nullopt;
  auto kind = in.field();
  if (kind == "error") {
    auto code = in.field();
    auto text = in.field();
    if (in.failed() || !in.done()) return std::nullopt;
    const bool known = *code == "network" || *code == "too-large" || *code == "cancelled";
    return Result<HttpResponse>(fail(known ? std::string(*code) : "network", std::string(*text)));
  }
  if (kind != "ok") return std::nullopt;
  auto status = in.number<std::uint16_t>();
  auto location = in.field();
  auto body = in.field();
  if (in.failed() || !in.done()) return std::nullopt;
  HttpResponse response;
  response.status = *status;
  response.location = *location;
  response.body.assign(body->begin(), body->end());
  return Result<HttpResponse>(std::move(response));
}

}  // namespace orvanta::linux_shell::http_wire
