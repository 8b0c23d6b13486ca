// What the program and its HTTP helper (http_client_process.h) say to each other over one
// socket, each a run of netstrings ("5:hello,"): the request one way; the answer the other, as
// records that can be read as they arrive, so a body of any size crosses in pieces:
//
//   "6:answer,"  then any number of  "4:body," <piece>  then one of
//   "2:ok," <status> <location>   or   "5:error," <code> <message>
//
// Lengths are checked against what is left before anything is copied, and no field may be
// longer than a body piece, so a short, long or garbled message is refused and never read past
// its end, and reading one never holds more than a piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ports/http_client.h"

namespace orvanta::linux_shell::http_wire {

// The request without its stop token and sink: the program stops a transfer by ending the
// helper, and `stream` says whether it wants the body of a 2xx answer streamed (and any other
// answer's dropped) as a sink would get it.
std::string encode_request(const HttpRequest& request, bool stream);
struct WireRequest {
  HttpRequest request;
  bool stream = false;
};
std::optional<WireRequest> decode_request(std::string_view message);

// The answer's parts, in the order they are sent.
std::string answer_start();
std::string body_record(std::span<const std::uint8_t> piece);  // at most max_body_piece bytes
// The response's body (when it has one) as body records, then the outcome.
std::string answer_end(const Result<HttpResponse>& answer);
// All of it at once.
std::string encode_answer(const Result<HttpResponse>& answer);

// One record of an answer, as the program takes them off the front of what it has read. The
// views point into the bytes given.
struct AnswerRecord {
  enum class Kind { start, body, ok, error } kind = Kind::start;
  std::string_view body;  // body
  long status = 0;        // ok
  std::string_view location;
  std::string_view code;  // error
  std::string_view message;
};
enum class Take { record, incomplete, malformed };
// Takes the first whole record off `bytes` (`first`: the answer's start is due) into `record`,
// with the number of bytes it took in `used`. An error code other than those an HttpClient may
// give becomes "network", so a caller's decisions never rest on text the helper made up.
Take take_answer_record(std::string_view bytes, bool first, AnswerRecord& record,
                        std::size_t& used);

// A well-formed answer read whole: the response, or the helper's error. nullopt for anything
// that is not a whole, well-formed answer.
std::optional<Result<HttpResponse>> decode_answer(std::string_view message);

}  // namespace orvanta::linux_shell::http_wire
