// The update client's HTTP in a helper process: the wire between the two, the helper's side,
// and the program's side run for real against stand-in helpers (shell scripts) and the built
// helper.
#include "shells/linux/http_client_process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "shells/linux/http_wire.h"
#include "support/fake_http_client.h"
#include "support/fake_platform.h"
#include "support/stand_in_files.h"

namespace orvanta::linux_shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

HttpRequest sample_request() {
  HttpRequest request;
  request.url = "https://example.test/desktop-updates/latest.json";
  // Separators of the wire itself, a NUL and digits inside fields.
  request.headers = {{"If-None-Match", "\"12:34,56\""}, {"X-Odd", std::string("a\0b,3:", 6)}};
  request.max_body_bytes = 123456789012ULL;
  request.connect_timeout = 7s;
  request.stall_timeout = 11s;
  request.total_timeout = 0s;
  return request;
}

void expect_same(const HttpRequest& got, const HttpRequest& want) {
  EXPECT_EQ(got.url, want.url);
  EXPECT_EQ(got.headers, want.headers);
  EXPECT_EQ(got.max_body_bytes, want.max_body_bytes);
  EXPECT_EQ(got.connect_timeout, want.connect_timeout);
  EXPECT_EQ(got.stall_timeout, want.stall_timeout);
  EXPECT_EQ(got.total_timeout, want.total_timeout);
}

TEST(HttpWire, RequestsCrossWholeAndAnythingElseIsRefused) {
  for (bool stream : {false, true}) {
    auto decoded = http_wire::decode_request(http_wire::encode_request(sample_request(), stream));
    ASSERT_TRUE(decoded);
    expect_same(decoded->request, sample_request());
    EXPECT_EQ(decoded->stream, stream);
  }
  const std::string good = http_wire::encode_request(sample_request(), false);

  const std::string no_headers = "7:request,1:u,1:1,1:2,1:3,1:0,1:0,1:0,";
  ASSERT_TRUE(http_wire::decode_request(no_headers));
  struct Case {
    const char* name;
    std::string message;
  };
  const Case refused[] = {
      {"empty", ""},
      {"an answer", "6:answer,2:ok,3:200,0:,0:,"},
      {"cut short", good.substr(0, good.size() - 1)},
      {"a byte more", good + "x"},
      {"a field more", good + "0:,"},
      {"a length past the end", "7:request,99:u,"},
      {"no comma after a field", "7:request,1:uX1:1,"},
      {"a length with a leading zero", "7:request,01:u,1:1,1:2,1:3,1:0,1:0,1:0,"},
      {"a length with a sign", "7:request,+1:u,1:1,1:2,1:3,1:0,1:0,1:0,"},
      {"a length over any size", "7:request,99999999999999999999999:u,"},
      {"a negative time", "7:request,1:u,1:1,2:-2,1:3,1:0,1:0,1:0,"},
      {"a time past 32 bits", "7:request,1:u,1:1,10:4294967296,1:3,1:0,1:0,1:0,"},
      {"an empty number", "7:request,1:u,0:,1:2,1:3,1:0,1:0,1:0,"},
      {"a stream flag other than 0 or 1", "7:request,1:u,1:1,1:2,1:3,1:0,1:2,1:0,"},
      {"more headers counted than sent", "7:request,1:u,1:1,1:2,1:3,1:0,1:0,1:1,1:a,"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(http_wire::decode_request(c.message));
  }
}

TEST(HttpWire, AnswersCrossWholeAndOnlyKnownErrorCodesPassThrough) {
  HttpResponse response;
  response.status = 302;
  response.location = "https://example.test/next";
  response.body = {0, 1, ',', ':', 255};
  // A body of several pieces crosses as several records.
  HttpResponse large = response;
  large.body.resize(2 * max_body_piece + 7, 'b');
  for (const auto& sent : {response, large}) {
    auto ok = http_wire::decode_answer(http_wire::encode_answer(sent));
    ASSERT_TRUE(ok && *ok);
    EXPECT_EQ((*ok)->status, 302);
    EXPECT_EQ((*ok)->location, sent.location);
    EXPECT_EQ((*ok)->body, sent.body);
  }

  struct Case {
    const char* code;
    const char* becomes;
  };
  for (const auto& c : {Case{"network", "network"}, Case{"too-large", "too-large"},
                        Case{"cancelled", "cancelled"}, Case{"installer", "network"}}) {
    SCOPED_TRACE(c.code);
    auto answer = http_wire::decode_answer(http_wire::encode_answer(fail(c.code, "why, and: how")));
    ASSERT_TRUE(answer && !*answer);
    EXPECT_EQ((*answer).error().code, c.becomes);
    EXPECT_EQ((*answer).error().message, "why, and: how");
  }
  const std::string good = http_wire::encode_answer(response);
  const std::string piece_too_long = "6:answer,4:body," + std::to_string(max_body_piece + 1) + ":" +
                                     std::string(max_body_piece + 1, 'x') + ",2:ok,3:200,0:,";
  for (const std::string& bad :
       {std::string(), good.substr(0, good.size() - 2), good + "0:,",
        std::string("6:answer,5:maybe,"), std::string("6:answer,2:ok,5:70000,0:,"),
        std::string("4:body,1:x,6:answer,2:ok,3:200,0:,"),
        std::string("6:answer,6:answer,2:ok,3:200,0:,"), piece_too_long}) {
    EXPECT_FALSE(http_wire::decode_answer(bad)) << bad.substr(0, 80);
  }
}

// The helper's side over a socket pair, with a recording client behind it.
TEST(HttpHelper, ServesOneRequestAndRefusesAMalformedOne) {
  struct Case {
    const char* name;
    std::string input;
    int status;
    bool answered;
  };
  const Case cases[] = {
      {"a request", http_wire::encode_request(sample_request(), false), 0, true},
      {"garbage", "GET / HTTP/1.1\r\n\r\n", 2, false},
      {"a request over a megabyte", std::string(2 << 20, '7'), 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeHttpClient client;
    client.answers[sample_request().url] = testing::answer(200, "{}");
    int in[2], out[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, in), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, out), 0);
    std::thread writer([&] {
      (void)::send(in[0], c.input.data(), c.input.size(), MSG_NOSIGNAL);
      ::close(in[0]);
    });
    EXPECT_EQ(serve_http_request(client, in[1], out[1]), c.status);
    // Closed before the join: a helper that stopped reading leaves the writer blocked.
    ::close(in[1]);
    writer.join();
    ::close(out[1]);
    std::string answer;
    char chunk[4096];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) answer.append(chunk, n);
    ::close(out[0]);
    if (!c.answered) {
      EXPECT_TRUE(answer.empty());
      EXPECT_TRUE(client.requests.empty());
      continue;
    }
    ASSERT_EQ(client.requests.size(), 1u);
    expect_same(client.requests[0], sample_request());
    auto decoded = http_wire::decode_answer(answer);
    ASSERT_TRUE(decoded && *decoded);
    EXPECT_EQ((*decoded)->status, 200);
  }
}

using testing::read_file;
using testing::write_script;

// The program's side against stand-in helpers: each keeps what it was sent, then acts.
TEST(ProcessHttpClient, AnswersWhatTheHelperSaysOrWhyThereIsNoAnswer) {
  testing::FakeFolders dir;
  fs::create_directories(dir.root);
  const fs::path sent = dir.root / "sent";
  const std::string keep_input = "cat > '" + sent.string() + "'\n";
  HttpResponse redirect;
  redirect.status = 301;
  redirect.location = "https://example.test/moved";
  redirect.body = {'m', 'o', 'v', 'e', 'd'};
  const fs::path answer_file = dir.root / "answer";
  std::ofstream(answer_file, std::ios::binary) << http_wire::encode_answer(redirect);

  struct Case {
    const char* name;
    std::string script;  // empty: no helper at all
    const char* code;    // nullptr: the redirect above comes back
    const char* message_has;
  };
  const Case cases[] = {
      {"answers", keep_input + "cat '" + answer_file.string() + "'\n", nullptr, ""},
      {"passes its error on", keep_input + "printf '6:answer,5:error,9:too-large,7:too big,'\n",
       "too-large", "too big"},
      {"no helper", "", "network", "cannot start the HTTP helper"},
      {"ends without a word", keep_input + "exit 3\n", "network", "gave no answer (exit status 3)"},
      {"is killed", keep_input + "kill -KILL $$\n", "network", "gave no answer (signal"},
      {"half an answer", keep_input + "printf '6:answer,2:ok,3:200,0:,10:abc'\n", "network",
       "gave no answer"},
      // More body than the cap: cut off while it arrives, not read into memory.
      {"answers too much",
       keep_input + "printf '6:answer,'\nwhile :; do printf '4:body,100:%0100d,' 0 || exit; done\n",
       "too-large", "larger than 1000 bytes"},
      {"answers garbage", keep_input + "head -c 300000 /dev/zero\n", "network", "gave no answer"},
      // Reads nothing: its input closes under the program, which must not die of SIGPIPE.
      {"reads nothing", "exit 4\n", "network", "exit status 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(sent);
    const fs::path helper = dir.root / "http-fetch";
    fs::remove(helper);
    if (!c.script.empty()) write_script(helper, c.script);
    HttpRequest request = sample_request();
    request.max_body_bytes = 1000;
    auto answer = ProcessHttpClient(helper).get(request);
    if (!c.code) {
      ASSERT_TRUE(answer) << answer.error().message;
      EXPECT_EQ(answer->status, 301);
      EXPECT_EQ(answer->location, redirect.location);
      EXPECT_EQ(answer->body, redirect.body);
    } else {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error().code, c.code);
      EXPECT_NE(answer.error().message.find(c.message_has), std::string::npos)
          << answer.error().message;
    }
    if (c.script.find("cat >") != std::string::npos) {
      auto got = http_wire::decode_request(read_file(sent));
      ASSERT_TRUE(got);
      expect_same(got->request, request);
      EXPECT_FALSE(got->stream);
    }
  }
}

TEST(ProcessHttpClient, AStopEndsTheHelperAtOnce) {
  testing::FakeFolders dir;
  fs::create_directories(dir.root);
  const fs::path helper = dir.root / "http-fetch", pid_file = dir.root / "pid";
  write_script(helper, "echo $$ > '" + pid_file.string() + ".tmp'\nmv '" + pid_file.string() +
                           ".tmp' '" + pid_file.string() + "'\nexec sleep 60\n");
  std::stop_source stop;
  HttpRequest request = sample_request();
  request.stop = stop.get_token();
  std::thread stopper([&] {
    while (!fs::exists(pid_file)) std::this_thread::sleep_for(10ms);
    stop.request_stop();
  });
  const auto started = std::chrono::steady_clock::now();
  auto answer = ProcessHttpClient(helper).get(request);
  stopper.join();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().code, "cancelled");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
  // Ended and reaped: no process, not even a zombie, is left under that number.
  const pid_t pid = std::stoi(read_file(pid_file));
  EXPECT_EQ(::kill(pid, 0), -1);

  // Stopped before it starts: no helper is started at all.
  fs::remove(pid_file);
  EXPECT_EQ(ProcessHttpClient(helper).get(request).error().code, "cancelled");
  EXPECT_FALSE(fs::exists(pid_file));
}

#ifdef ORVANTA_HTTP_HELPER
// The built helper's curl client answers: its own refusal of a plain http address, which it
// gives before any connection is tried.
TEST(ProcessHttpClient, TheBuiltHelperAnswersWithCurl) {
  HttpRequest request;
  request.url = "http://127.0.0.1:9/";
  auto answer = ProcessHttpClient(ORVANTA_HTTP_HELPER).get(request);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().code, "network");
  EXPECT_NE(answer.error().message.find("Protocol \"http\""), std::string::npos)
      << answer.error().message;
}
#endif

// Counts what reaches it, keeping nothing.
class CountingSink final : public BodySink {
 public:
  Status write(std::span<const std::uint8_t> piece) override {
    received += piece.size();
    largest = std::max(largest, piece.size());
    return {};
  }
  std::uint64_t received = 0;
  std::size_t largest = 0;
};

// The helper's side streams a body it is asked to stream: each piece is sent on as a record
// of its own as it comes, never gathered.
TEST(HttpHelper, StreamsTheBodyPieceByPiece) {
  testing::FakeHttpClient client;
  constexpr std::uint64_t size = 3 * max_body_piece + 5;
  client.streamed[sample_request().url] =
      testing::StreamedBody{size, [](std::uint64_t i) { return static_cast<std::uint8_t>(i); }};
  int in[2], out[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, in), 0);
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, out), 0);
  const std::string request = http_wire::encode_request(sample_request(), true);
  ASSERT_EQ(::send(in[0], request.data(), request.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(request.size()));
  ::close(in[0]);
  std::string answer;
  std::thread reader([&] {
    char chunk[4096];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) answer.append(chunk, n);
  });
  EXPECT_EQ(serve_http_request(client, in[1], out[1]), 0);
  ::close(in[1]);
  ::close(out[1]);
  reader.join();
  ::close(out[0]);
  ASSERT_EQ(client.requests.size(), 1u);
  EXPECT_NE(client.requests[0].body_sink, nullptr);
  EXPECT_EQ(client.largest_piece, max_body_piece);
  // Four body records, then the outcome.
  std::string_view rest = answer;
  std::vector<std::size_t> pieces;
  for (bool first = true; !rest.empty(); first = false) {
    http_wire::AnswerRecord record;
    std::size_t used = 0;
    ASSERT_EQ(http_wire::take_answer_record(rest, first, record, used), http_wire::Take::record);
    if (record.kind == http_wire::AnswerRecord::Kind::body) pieces.push_back(record.body.size());
    rest.remove_prefix(used);
  }
  EXPECT_EQ(pieces, (std::vector<std::size_t>{max_body_piece, max_body_piece, max_body_piece, 5}));
  auto decoded = http_wire::decode_answer(answer);
  ASSERT_TRUE(decoded && *decoded);
  EXPECT_EQ((*decoded)->body.size(), size);
}

// The program's side of a streamed body: a 16 MiB body from a stand-in helper reaches the sink
// whole while the program holds no more than a couple of pieces of it at once; the same body
// over the cap is refused while it arrives, and the helper ended.
TEST(ProcessHttpClient, StreamsALargeBodyToTheSinkHoldingAPieceAtATime) {
  testing::FakeFolders dir;
  fs::create_directories(dir.root);
  const fs::path helper = dir.root / "http-fetch", sent = dir.root / "sent",
                 mebibyte = dir.root / "mebibyte";
  {
    // 16 body records of a full piece each, sent again and again by the stand-in.
    std::ofstream records(mebibyte, std::ios::binary);
    const std::vector<std::uint8_t> piece(max_body_piece, 'z');
    for (int i = 0; i < 16; ++i) records << http_wire::body_record(piece);
  }
  constexpr int mebibytes = 16;
  constexpr std::uint64_t pieces = mebibytes * 16;
  write_script(helper, "cat > '" + sent.string() + "'\nprintf '6:answer,'\ni=0\nwhile [ $i -lt " +
                           std::to_string(mebibytes) + " ]; do cat '" + mebibyte.string() +
                           "' || exit; i=$((i+1)); done\nprintf '2:ok,3:200,0:,'\n");
  struct Case {
    const char* name;
    std::uint64_t cap;
    const char* code;  // nullptr: the whole body arrives
  };
  const Case cases[] = {
      {"within the cap", pieces * max_body_piece, nullptr},
      {"over the cap", 4 * max_body_piece + 1, "too-large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CountingSink sink;
    HttpRequest request = sample_request();
    request.max_body_bytes = c.cap;
    request.body_sink = &sink;
    ProcessHttpClient client(helper);
    auto answer = client.get(request);
    auto got = http_wire::decode_request(read_file(sent));
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->stream);
    EXPECT_LE(client.largest_buffer(), 2 * max_body_piece + 64);
    EXPECT_LE(sink.largest, max_body_piece);
    if (!c.code) {
      ASSERT_TRUE(answer) << answer.error().message;
      EXPECT_EQ(answer->status, 200);
      EXPECT_TRUE(answer->body.empty());
      EXPECT_EQ(sink.received, c.cap);
    } else {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error().code, c.code);
      EXPECT_LE(sink.received, c.cap);
    }
  }
}

TEST(ProcessHttpClient, HelperLivesBesideTheProgram) {
  EXPECT_EQ(http_helper_path("/usr/lib/orvanta-studio/orvanta-studio"),
            "/usr/lib/orvanta-studio/modules/http-fetch");
}

}  // namespace
}  // namespace orvanta::linux_shell
