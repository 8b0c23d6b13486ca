/*
 * Builds and parses the netstring messages that pass between the program and its HTTP helper. The
 * encoders append fields with put, and parsing of either direction goes through take_field, which
 * tells a field that is not all there yet from one that can never become valid. Requests are read
 * whole through Reader, where a missing byte is a failure. Answers are read record by record
 * through take_answer_record, so a caller can keep a partial record and try again once more bytes
 * arrive. Parsed fields are views into the caller's bytes until they are copied into a request or
 * response.
 */
#include "shells/linux/http_wire.h"

#include <charconv>
#include <limits>

namespace orvanta::linux_shell::http_wire {
namespace {

// The length goes first, so a field may hold colons, commas or zero bytes without escaping:
// "hello" becomes "5:hello," and an empty field "0:,".
void put(std::string& out, std::string_view field) {
  out += std::to_string(field.size());
  out += ':';
  out += field;
  out += ',';
}

void put_number(std::string& out, std::uint64_t value) { put(out, std::to_string(value)); }

// The first netstring of `rest`: taken whole, not there whole yet, or not a netstring. No field
// of ours is longer than a body piece; a longer one is refused before it is waited for.
Take take_field(std::string_view rest, std::string_view& field, std::size_t& used) {
  constexpr std::size_t max_digits = 20;  // any size_t
  const auto colon = rest.find(':');
  if (colon == std::string_view::npos) {
    // With no colon yet, up to 20 digits may still be the start of a length; a 21st character
    // rules that out, so the caller is not left waiting for more.
    if (rest.size() > max_digits) return Take::malformed;
    for (char c : rest) {
      if (c < '0' || c > '9') return Take::malformed;
    }
    // A lone "0" can still grow into "0:,", but "05" can never become valid.
    return rest.size() > 1 && rest[0] == '0' ? Take::malformed : Take::incomplete;
  }
  // A length has 1 to 20 digits and no sign or leading zero.
  if (colon == 0 || colon > max_digits || (colon > 1 && rest[0] == '0')) return Take::malformed;
  std::size_t length = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + colon, length);
  // from_chars stops at the first non-digit, so the end check refuses "1x:", and its error code
  // catches 20 digits that overflow size_t.
  if (ec != std::errc() || end != rest.data() + colon || length > max_body_piece)
    return Take::malformed;
  const std::string_view after = rest.substr(colon + 1);
  // Equal is still too short because the closing comma must be there too: "5:hello" waits,
  // "5:hello," goes on. This also keeps after[length] in range.
  if (after.size() <= length) return Take::incomplete;
  if (after[length] != ',') return Take::malformed;
  field = after.substr(0, length);
  // For "5:hello," that is 1 + 1 + 5 + 1 = 8 bytes.
  used = colon + 1 + length + 1;
  return Take::record;
}

// Reads fields off the front of a whole message; the first fault sticks.
class Reader {
 public:
  explicit Reader(std::string_view rest) : rest_(rest) {}

  // The message is already complete, so an incomplete field fails just as a malformed one does.
  std::optional<std::string_view> field() {
    std::string_view field;
    std::size_t used = 0;
    if (failed_ || take_field(rest_, field, used) != Take::record) return nullopt_and_stop();
    rest_.remove_prefix(used);
    return field;
  }

  // Parses as 64 bits and then checks the range of Number, so "256" read as an 8-bit number fails
  // instead of wrapping to 0.
  template <class Number>
  std::optional<Number> number() {
    auto text = field();
    std::uint64_t value = 0;
    if (!text || text->empty() || (text->size() > 1 && (*text)[0] == '0'))
      return nullopt_and_stop();
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size() ||
        value > static_cast<std::uint64_t>(std::numeric_limits<Number>::max()))
      return nullopt_and_stop();
    return static_cast<Number>(value);
  }

  std::size_t used(std::string_view whole) const { return whole.size() - rest_.size(); }
  bool done() const { return rest_.empty(); }
  bool failed() const { return failed_; }

 private:
  // Clearing rest_ makes done() true after a failure, so callers have to ask failed() first.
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
constexpr std::string_view body_tag = "body";
constexpr std::string_view ok_tag = "ok";
constexpr std::string_view error_tag = "error";

}  // namespace

// Fields carry no names, so their order here must match the reads in decode_request. The header
// count precedes the pairs to tell the reader how many follow.
std::string encode_request(const HttpRequest& request, bool stream) {
  std::string out;
  put(out, request_tag);
  put(out, request.url);
  put_number(out, request.max_body_bytes);
  put_number(out, static_cast<std::uint64_t>(request.connect_timeout.count()));
  put_number(out, static_cast<std::uint64_t>(request.stall_timeout.count()));
  put_number(out, static_cast<std::uint64_t>(request.total_timeout.count()));
  put_number(out, stream ? 1 : 0);
  put_number(out, request.headers.size());
  for (const auto& [name, value] : request.headers) {
    put(out, name);
    put(out, value);
  }
  return out;
}

std::optional<WireRequest> decode_request(std::string_view message) {
  Reader in(message);
  // An empty optional compares unequal to the tag, so a message without a readable first field is
  // refused here too.
  if (in.field() != request_tag) return std::nullopt;
  WireRequest wire;
  HttpRequest& request = wire.request;
  auto url = in.field();
  auto max_body = in.number<std::uint64_t>();
  auto connect = in.number<std::uint32_t>();
  auto stall = in.number<std::uint32_t>();
  auto total = in.number<std::uint32_t>();
  auto stream = in.number<std::uint8_t>();
  auto count = in.number<std::uint32_t>();
  // The reads above need no checks of their own because a failed Reader keeps returning nullopt.
  // This test has to come before the first dereference.
  if (in.failed() || *stream > 1) return std::nullopt;
  request.url = *url;
  request.max_body_bytes = *max_body;
  request.connect_timeout = std::chrono::seconds(*connect);
  request.stall_timeout = std::chrono::seconds(*stall);
  request.total_timeout = std::chrono::seconds(*total);
  wire.stream = *stream == 1;
  // Nothing is reserved from the count, so a huge count with few headers behind it just fails at
  // the first missing pair.
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto name = in.field();
    auto value = in.field();
    if (in.failed()) return std::nullopt;
    request.headers.emplace_back(*name, *value);
  }
  if (!in.done()) return std::nullopt;
  return wire;
}

std::string answer_start() {
  std::string out;
  put(out, answer_tag);
  return out;
}

std::string body_record(std::span<const std::uint8_t> piece) {
  std::string out;
  put(out, body_tag);
  put(out, std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
  return out;
}

// An error carries no body, only its code and message. It may follow body records already sent by
// a sink, since the outcome alone settles the answer.
std::string answer_end(const Result<HttpResponse>& answer) {
  std::string out;
  if (!answer) {
    put(out, error_tag);
    put(out, answer.error().code);
    put(out, answer.error().message);
    return out;
  }
  std::span<const std::uint8_t> body = answer->body;
  // A body one byte longer than two full pieces goes out as three records; an empty one sends
  // none.
  while (!body.empty()) {
    const auto piece = body.first(std::min(body.size(), max_body_piece));
    out += body_record(piece);
    body = body.subspan(piece.size());
  }
  put(out, ok_tag);
  // A negative status would turn into a huge unsigned number that the reader refuses, so it is
  // sent as 0.
  put_number(out, static_cast<std::uint64_t>(answer->status < 0 ? 0 : answer->status));
  put(out, answer->location);
  return out;
}

std::string encode_answer(const Result<HttpResponse>& answer) {
  return answer_start() + answer_end(answer);
}

// Writes record and used only when it returns Take::record. After incomplete the caller passes the
// same bytes again with more behind them, and parsing restarts at the tag.
Take take_answer_record(std::string_view bytes, bool first, AnswerRecord& record,
                        std::size_t& used) {
  // Every field of the record is taken in turn; the record counts only once all are there.
  std::string_view rest = bytes;
  std::string_view fields[3];
  auto take = [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t n = 0;
      if (const Take t = take_field(rest, fields[i], n); t != Take::record) return t;
      rest.remove_prefix(n);
    }
    return Take::record;
  };
  if (const Take t = take(1); t != Take::record) return t;
  // Copied out because the next take overwrites fields[0].
  const std::string_view kind = fields[0];
  // Refuses both an answer that does not open with its tag and a second opening tag later on.
  if (first != (kind == answer_tag)) return Take::malformed;
  if (kind == answer_tag) {
    record = {};
    record.kind = AnswerRecord::Kind::start;
  } else if (kind == body_tag) {
    if (const Take t = take(1); t != Take::record) return t;
    record = {};
    record.kind = AnswerRecord::Kind::body;
    record.body = fields[0];
  } else if (kind == ok_tag) {
    if (const Take t = take(2); t != Take::record) return t;
    const std::string_view status = fields[0];
    // Sixteen bits bound the status: 65535 parses, 65536 is out of range and malformed.
    std::uint16_t value = 0;
    const auto [end, ec] = std::from_chars(status.data(), status.data() + status.size(), value);
    if (status.empty() || (status.size() > 1 && status[0] == '0') || ec != std::errc() ||
        end != status.data() + status.size())
      return Take::malformed;
    record = {};
    record.kind = AnswerRecord::Kind::ok;
    record.status = value;
    record.location = fields[1];
  } else if (kind == error_tag) {
    if (const Take t = take(2); t != Take::record) return t;
    record = {};
    record.kind = AnswerRecord::Kind::error;
    const bool known =
        fields[0] == "network" || fields[0] == "too-large" || fields[0] == "cancelled";
    record.code = known ? fields[0] : std::string_view("network");
    record.message = fields[1];
  } else {
    return Take::malformed;
  }
  used = bytes.size() - rest.size();
  return Take::record;
}

std::optional<Result<HttpResponse>> decode_answer(std::string_view message) {
  HttpResponse response;
  bool first = true;
  while (!message.empty()) {
    AnswerRecord record;
    std::size_t used = 0;
    if (take_answer_record(message, first, record, used) != Take::record) return std::nullopt;
    message.remove_prefix(used);
    first = false;
    switch (record.kind) {
      case AnswerRecord::Kind::start:
        break;
      case AnswerRecord::Kind::body:
        response.body.insert(response.body.end(), record.body.begin(), record.body.end());
        break;
      case AnswerRecord::Kind::ok:
        // The outcome must be the last record; bytes after it spoil the whole answer.
        if (!message.empty()) return std::nullopt;
        response.status = record.status;
        response.location = record.location;
        return Result<HttpResponse>(std::move(response));
      case AnswerRecord::Kind::error:
        if (!message.empty()) return std::nullopt;
        return Result<HttpResponse>(fail(std::string(record.code), std::string(record.message)));
    }
  }
  // Reached when the message is empty or stops before an outcome, as "6:answer," alone does.
  return std::nullopt;
}

}  // namespace orvanta::linux_shell::http_wire
