// What the program and its HTTP helper (http_client_process.h) say to each other over one
// socket: the request one way, the answer the other, each a run of netstrings ("5:hello,").
// Lengths are checked against what is left before anything is copied, so a short, long or
// garbled message is refused as a whole and never read past its end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ports/http_client.h"

namespace orvanta::linux_shell::http_wire {

// The request without its stop token: the program stops a transfer by ending the helper.
std::string encode_request(const HttpRequest& request);
std::optional<HttpRequest> decode_request(std::string_view message);

std::string encode_answer(const Result<HttpResponse>& answer);
// A well-formed answer: the response, or the helper's error. An error code other than those
// an HttpClient may give becomes "network", so a caller's decisions never rest on text the
// helper made up. nullopt for anything that is not a whole, well-formed answer.
std::optional<Result<HttpResponse>> decode_answer(std::string_view message);

}  // namespace orvanta::linux_shell::http_wire
