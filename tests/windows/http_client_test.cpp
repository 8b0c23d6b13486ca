// The WinHTTP client against the demo dashboard of the test session (HTTPS on localhost with
// the session's self-signed certificate) and against a local socket that never answers.
#include "shells/windows/http_client_winhttp.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/names.h"
#include "win32_test_support.h"

namespace orvanta::windows_shell {
namespace {

// Another self-signed certificate for 127.0.0.1 (EC P-256), for pinning the wrong one.
constexpr const char* other_certificate = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUULtijMrCFRhCVMTVDqIeSrfWnhEwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNjE1MjkyMloYDzIxMjYxMTIy
MTUyOTIyWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAR8qZq8ye4wVYZwua9HeJ57hWbIcQNqq+KsrvWnGleA/iAlaT3Vl+oL
tHL5F2l+rVUqQsNkoufGYlbylSU7g6LSo2QwYjAdBgNVHQ4EFgQUp83Ivt8mvOuB
W9wqbmT8wp0bf2IwHwYDVR0jBBgwFoAUp83Ivt8mvOuBW9wqbmT8wp0bf2IwDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
IFMr0es+PAhlc7CzLf3QGbEwtNruoEDnoUiUClzYJBfGAiEA3jmz0SZp7XxFgwgD
gO4JsDy+8q3+cwv14gsxa8XuKjw=
-----END CERTIFICATE-----
)";

std::string dashboard() {
  auto port = testing::session_file("dashboard-port");
  return port ? "https://localhost:" + *port : std::string();
}

std::string text_of(const HttpResponse& response) {
  return {response.body.begin(), response.body.end()};
}

// A TCP listener on 127.0.0.1 that accepts one connection and then says nothing.
class SilentServer {
 public:
  SilentServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 4);
    int length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      const SOCKET accepted = accept(listener_, nullptr, nullptr);
      std::unique_lock lock(mutex_);
      accepted_once_ = true;
      changed_.notify_all();
      // Says nothing until released, then hangs up. Until then wine's WinHTTP keeps a request
      // given up on waiting in its TLS handshake in the background; the hang-up ends that.
      changed_.wait(lock, [this] { return released_; });
      if (accepted != INVALID_SOCKET) closesocket(accepted);
    });
  }
  ~SilentServer() {
    release();
    // The client may have given up before it even connected; then this connection is the one
    // the pending accept takes (closing the listener does not end an accept under wine).
    bool accepted = false;
    {
      std::lock_guard lock(mutex_);
      accepted = accepted_once_;
    }
    if (!accepted) {
      SOCKET nudge = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<u_short>(port_));
      connect(nudge, reinterpret_cast<sockaddr*>(&address), sizeof address);
      thread_.join();
      closesocket(nudge);
    } else {
      thread_.join();
    }
    closesocket(listener_);
    WSACleanup();
  }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }
  // Returns once a client has connected, or once the server is released without one.
  void wait_for_client() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return accepted_once_ || released_; });
  }
  // Lets the server hang up (and anyone waiting for a client go).
  void release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }

 private:
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool accepted_once_ = false;
  bool released_ = false;
  std::thread thread_;
};

struct DashboardFixture : ::testing::Test {
  void SetUp() override {
    base = dashboard();
    pem = testing::session_file("dashboard-cert.pem").value_or("");
    if (base.empty() || pem.empty())
      GTEST_FAIL() << "no test session: run these tests through ctest (tests/windows/session.sh)";
  }
  // The client of a test build whose dashboard is the session's.
  WinHttpClient test_build_client() const { return WinHttpClient(ExtraTrust{pem, "localhost"}); }
  HttpRequest request(const std::string& path) const {
    HttpRequest r;
    r.url = base + path;
    r.connect_timeout = std::chrono::seconds(10);
    r.stall_timeout = std::chrono::seconds(10);
    return r;
  }
  std::string base;
  std::string pem;
};

TEST_F(DashboardFixture, RefusesTheDashboardWhileItsCertificateIsUntrusted) {
  WinHttpClient client;
  auto answer = client.get(request("/"));
  ASSERT_FALSE(answer) << "status " << answer->status;
  EXPECT_EQ(answer.error().code, "network") << answer.error().message;
}

TEST_F(DashboardFixture, TestBuildTrustsItsCertificateForTheDashboardHostOnly) {
  struct Case {
    const char* name;
    std::string pem;
    std::string host;
    bool fetched;
  };
  const Case cases[] = {
      {"the test certificate for the dashboard's host", pem, "localhost", true},
      {"the test certificate for another host", pem, "127.0.0.1", false},
      {"another certificate for the dashboard's host", other_certificate, "localhost", false},
      {"the dashboard's certificate again, after the refusals", pem, "localhost", true},
  };
  for (const auto& c : cases) {
    WinHttpClient client(ExtraTrust{c.pem, c.host});
    auto answer = client.get(request("/"));
    EXPECT_EQ(answer.has_value(), c.fetched)
        << c.name << ": " << (answer ? "fetched" : answer.error().message);
    if (answer) {
      EXPECT_EQ(answer->status, 200) << c.name;
      EXPECT_NE(text_of(*answer).find("<html"), std::string::npos) << c.name;
    } else {
      EXPECT_EQ(answer.error().code, "network") << c.name;
    }
  }
  // A client that trusts nothing extra, right after one that did: no connection is shared.
  auto untrusted = WinHttpClient().get(request("/"));
  EXPECT_FALSE(untrusted);
}

TEST_F(DashboardFixture, AnswersRedirectsWithoutFollowingThem) {
  WinHttpClient client = test_build_client();
  auto relative = client.get(request("/__redirect?to=/orders"));
  ASSERT_TRUE(relative) << relative.error().message;
  EXPECT_EQ(relative->status, 302);
  EXPECT_EQ(relative->location, base + "/orders");
  auto plain = client.get(request("/__redirect?to=http://127.0.0.1:1/elsewhere"));
  ASSERT_TRUE(plain) << plain.error().message;
  EXPECT_EQ(plain->location, "http://127.0.0.1:1/elsewhere");  // reported; the caller refuses it
}

TEST_F(DashboardFixture, RefusesBodiesOverTheCapAndPlainHttp) {
  WinHttpClient client = test_build_client();
  HttpRequest small = request("/");
  small.max_body_bytes = 64;
  auto capped = client.get(small);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error().code, "too-large");

  HttpRequest plain = request("/");
  plain.url = "http" + base.substr(5) + "/";
  auto refused = client.get(plain);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "network");
}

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

// The demo dashboard's update package (128 KiB), streamed: it reaches the sink in pieces and
// never the response; over the cap it is refused while it arrives; another answer's body is
// not the one asked for and is left unread.
TEST_F(DashboardFixture, StreamsABodyToTheSinkPieceByPiece) {
  WinHttpClient client = test_build_client();
  ASSERT_TRUE(client.get(request("/desktop-updates/latest.json")));  // the package exists from here
  const std::string package =
      "/desktop-updates/orvanta-studio_" + std::string(names::version) + "_amd64.deb";
  constexpr std::uint64_t size = 131072;
  struct Case {
    const char* name;
    std::string path;
    std::uint64_t cap;
    const char* code;  // nullptr: answered
    long status;
    std::uint64_t streamed;
  };
  const Case cases[] = {
      {"the package", package, 1 << 20, nullptr, 200, size},
      {"the package over the cap", package, size - 1, "too-large", 0, 0},
      {"a missing package", "/desktop-updates/missing.deb", 1 << 20, nullptr, 404, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CountingSink sink;
    HttpRequest r = request(c.path);
    r.max_body_bytes = c.cap;
    r.body_sink = &sink;
    auto answer = client.get(r);
    EXPECT_LE(sink.largest, max_body_piece);
    EXPECT_LE(sink.received, c.cap);
    if (c.code) {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error().code, c.code) << answer.error().message;
      continue;
    }
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->status, c.status);
    EXPECT_TRUE(answer->body.empty());
    EXPECT_EQ(sink.received, c.streamed);
  }
}

TEST(WinHttpLimits, AServerThatSaysNothingEndsByTimeOrByStop) {
  enum class Stop { none, before, once_connected };
  struct Case {
    const char* name;
    int stall_s;
    int total_s;
    Stop stop;
    const char* code;
  };
  const Case cases[] = {
      {"stall limit", 1, 0, Stop::none, "network"},
      {"overall limit", 60, 1, Stop::none, "network"},
      {"stop requested before the request", 60, 0, Stop::before, "cancelled"},
      {"stop request from another thread", 60, 0, Stop::once_connected, "cancelled"},
  };
  for (const auto& c : cases) {
    SilentServer server;
    std::stop_source stop;
    HttpRequest request;
    request.url = server.url();
    request.stall_timeout = std::chrono::seconds(c.stall_s);
    request.total_timeout = std::chrono::seconds(c.total_s);
    request.stop = stop.get_token();
    if (c.stop == Stop::before) stop.request_stop();
    std::jthread stopper;
    if (c.stop == Stop::once_connected)
      stopper = std::jthread([&] {
        server.wait_for_client();
        stop.request_stop();
      });
    auto answer = WinHttpClient().get(request);
    server.release();  // a stopper still waiting for a client that never came goes too
    ASSERT_FALSE(answer) << c.name;
    EXPECT_EQ(answer.error().code, c.code) << c.name << ": " << answer.error().message;
  }
}

// A stop from another thread lands while the request waits, and the request must see it
// however the two threads interleave: a stop that ends a request only most of the time leaves
// the update task waiting on a silent server for good. Many rounds give the interleavings
// where the stopping thread is still busy when the request wakes a fair chance to occur.
TEST(WinHttpLimits, AStopFromAnotherThreadEndsEveryRequest) {
  for (int round = 0; round < 25; ++round) {
    SilentServer server;
    std::stop_source stop;
    HttpRequest request;
    request.url = server.url();
    request.stall_timeout = std::chrono::seconds(60);
    request.stop = stop.get_token();
    std::jthread stopper([&] {
      server.wait_for_client();
      stop.request_stop();
    });
    auto answer = WinHttpClient().get(request);
    server.release();
    ASSERT_FALSE(answer) << "round " << round;
    ASSERT_EQ(answer.error().code, "cancelled")
        << "round " << round << ": " << answer.error().message;
  }
}

}  // namespace
}  // namespace orvanta::windows_shell
