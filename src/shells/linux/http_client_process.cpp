#include "shells/linux/http_client_process.h"

#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "base/file_descriptor.h"
#include "shells/linux/http_wire.h"
#include "shells/linux/spawn.h"

namespace orvanta::linux_shell {
namespace {

// A request is a URL and a few headers; anything longer is not one of ours.
constexpr std::size_t max_request_bytes = 1 << 20;
// How often a waiting request looks at its stop token: well inside the second it promises.
constexpr int stop_poll_ms = 200;

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL: a helper that died early must not take the program down with SIGPIPE, nor
    // a program that gave up on the answer the helper.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// How a helper that gave no whole answer ended, for the error's text.
std::string how_it_ended(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + ::strsignal(WTERMSIG(status));
  return "unknown end";
}

int reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

std::filesystem::path http_helper_path(const std::filesystem::path& program) {
  return program.parent_path() / "modules" / "http-fetch";
}

Result<HttpResponse> ProcessHttpClient::get(const HttpRequest& request) {
  largest_buffer_ = 0;
  if (request.stop.stop_requested()) return fail("cancelled", "the request was cancelled");
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    return fail("network",
                std::string("cannot make a socket for the HTTP helper: ") + std::strerror(errno));
  FileDescriptor ours(ends[0]);
  // Closed as soon as the helper has its copy, so that its end is the helper's alone and the
  // answer ends when the helper does.
  std::optional<FileDescriptor> theirs(std::in_place, ends[1]);
  // Its error output stays the program's, where curl has nothing to say unless something is
  // badly wrong.
  auto pid = spawn_program({helper_.string()}, {.input = theirs->get(), .output = theirs->get()});
  theirs.reset();
  if (!pid) {
    return fail("network", "cannot start the HTTP helper " + helper_.string() + ": " +
                               std::strerror(pid.error()));
  }

  // A helper that stopped reading has ended; its exit status below says why.
  const bool stream = request.body_sink != nullptr;
  if (send_all(ours.get(), http_wire::encode_request(request, stream)))
    ::shutdown(ours.get(), SHUT_WR);

  // Ends a helper whose answer is no longer wanted, and reaps it.
  auto abandon = [&](Error why) -> Result<HttpResponse> {
    ::kill(*pid, SIGKILL);
    reap(*pid);
    return std::unexpected(std::move(why));
  };
  // The answer is taken record by record as it arrives: the buffer never holds more than the
  // record being read and one read's worth after it, whatever the body's size.
  std::string buffer;
  HttpResponse response;
  std::uint64_t received = 0;
  bool started = false;
  std::optional<Result<HttpResponse>> outcome;
  bool malformed = false;
  char chunk[64 * 1024];
  for (;;) {
    if (request.stop.stop_requested())
      return abandon(Error{"cancelled", "the request was cancelled"});
    pollfd watched{ours.get(), POLLIN, 0};
    const int ready = ::poll(&watched, 1, stop_poll_ms);
    if (ready < 0 && errno != EINTR)
      return abandon(Error{
          "network", std::string("cannot wait for the HTTP helper: ") + std::strerror(errno)});
    if (ready <= 0) continue;
    const ssize_t n = ::read(ours.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(n));
    largest_buffer_ = std::max(largest_buffer_, buffer.size());
    std::size_t taken = 0;
    while (!malformed) {
      http_wire::AnswerRecord record;
      std::size_t used = 0;
      const auto take = http_wire::take_answer_record(std::string_view(buffer).substr(taken),
                                                      !started, record, used);
      if (take == http_wire::Take::incomplete) break;
      // Anything after the outcome, or anything that is no record, is not an answer of ours.
      if (take == http_wire::Take::malformed || outcome) {
        malformed = true;
        break;
      }
      taken += used;
      started = true;
      switch (record.kind) {
        case http_wire::AnswerRecord::Kind::start:
          break;
        case http_wire::AnswerRecord::Kind::body: {
          received += record.body.size();
          if (received > request.max_body_bytes)
            return abandon(
                Error{"too-large", "the answer from " + request.url + " is larger than " +
                                       std::to_string(request.max_body_bytes) + " bytes"});
          const std::span piece(reinterpret_cast<const std::uint8_t*>(record.body.data()),
                                record.body.size());
          if (stream) {
            if (auto written = request.body_sink->write(piece); !written)
              return abandon(written.error());
          } else {
            response.body.insert(response.body.end(), piece.begin(), piece.end());
          }
          break;
        }
        case http_wire::AnswerRecord::Kind::ok:
          response.status = record.status;
          response.location = std::string(record.location);
          outcome = Result<HttpResponse>(std::move(response));
          break;
        case http_wire::AnswerRecord::Kind::error:
          outcome =
              Result<HttpResponse>(fail(std::string(record.code), std::string(record.message)));
          break;
      }
    }
    buffer.erase(0, taken);
    if (malformed) break;
  }
  if (malformed) {
    ::kill(*pid, SIGKILL);
  }
  const int status = reap(*pid);
  const bool leftover = !buffer.empty();
  buffer = std::string();
  // The answer's buffers were this worker thread's largest allocations; its malloc arena would
  // keep their pages until the thread allocates again, hours later for the update task.
  malloc_trim(0);
  if (!outcome || malformed || leftover)
    return fail("network", "the HTTP helper gave no answer (" + how_it_ended(status) + ")");
  return std::move(*outcome);
}

namespace {

// The helper's sink: each piece goes to the program as a record at once.
class SocketSink final : public BodySink {
 public:
  explicit SocketSink(int output) : output_(output) {}
  Status write(std::span<const std::uint8_t> piece) override {
    if (send_all(output_, http_wire::body_record(piece))) return {};
    // The program has gone or given up; nobody is left to answer.
    return fail("cancelled", "the program stopped reading");
  }

 private:
  int output_;
};

}  // namespace

int serve_http_request(HttpClient& client, int input, int output) {
  std::string message;
  char chunk[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(input, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 1;
    if (n == 0) break;
    if (message.size() + static_cast<std::size_t>(n) > max_request_bytes) return 2;
    message.append(chunk, static_cast<std::size_t>(n));
  }
  auto wire = http_wire::decode_request(message);
  if (!wire) return 2;
  if (!send_all(output, http_wire::answer_start())) return 1;
  SocketSink sink(output);
  if (wire->stream) wire->request.body_sink = &sink;
  return send_all(output, http_wire::answer_end(client.get(wire->request))) ? 0 : 1;
}

}  // namespace orvanta::linux_shell
