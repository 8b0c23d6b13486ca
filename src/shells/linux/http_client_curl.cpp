#include "shells/linux/http_client_curl.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>

#include "base/small_file.h"
#include "build_config.h"
#include "url/url.h"

namespace orvanta::linux_shell {
namespace {

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using Clock = std::chrono::steady_clock;

struct Transfer {
  CURL* easy;
  std::vector<std::uint8_t>* body;
  BodySink* sink;  // when set, a 2xx body goes here instead of into `body`
  std::uint64_t limit;
  std::stop_token stop;
  std::chrono::seconds stall_timeout;
  Clock::time_point last_data = Clock::now();
  std::uint64_t received = 0;
  bool too_large = false;
  bool stalled = false;
  std::optional<Error> sink_failed = std::nullopt;
};

// Returning less than `n` makes curl fail the transfer with a write error.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t n = size * count;
  transfer->last_data = Clock::now();
  if (transfer->received + n > transfer->limit) {
    transfer->too_large = true;
    return 0;
  }
  transfer->received += n;
  if (!transfer->sink) {
    transfer->body->insert(transfer->body->end(), data, data + n);
    return n;
  }
  long status = 0;
  curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) return n;  // not the body asked for: dropped
  // curl hands over at most CURL_MAX_WRITE_SIZE (16 KiB) at a time, well inside a piece.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  for (size_t done = 0; done < n;) {
    const size_t piece = std::min(n - done, max_body_piece);
    if (auto written = transfer->sink->write({bytes + done, piece}); !written) {
      transfer->sink_failed = written.error();
      return 0;
    }
    done += piece;
  }
  return n;
}

size_t on_header(char*, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->last_data = Clock::now();
  return size * count;
}

// curl calls this about once a second even while nothing moves, which makes it the watchdog:
// a stop request or a stretch without a single byte ends the transfer. curl's own low-speed
// check averages over a window of several seconds, so a few early bytes could hide a stall.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->stop.stop_requested()) return 1;
  if (transfer->stall_timeout.count() > 0 &&
      Clock::now() - transfer->last_data > transfer->stall_timeout) {
    transfer->stalled = true;
    return 1;
  }
  return 0;
}

// The CA file this libcurl was built to use (for example Debian's ca-certificates bundle).
std::string system_bundle() {
  EasyHandle probe(curl_easy_init(), &curl_easy_cleanup);
  char* path = nullptr;
  if (!probe || curl_easy_getinfo(probe.get(), CURLINFO_CAINFO, &path) != CURLE_OK || !path)
    return {};
  // A system bundle is a few hundred kilobytes; read at start, it must never block or balloon.
  constexpr std::size_t max_bundle_bytes = 16 * 1024 * 1024;
  return read_small_file(path, max_bundle_bytes).value_or(std::string());
}

}  // namespace

// Nothing is set up before the first transfer: the first update check comes well after the
// start, and starting curl starts its TLS library (and reads the system's certificate bundle
// in a test build), memory a start that only shows the window does not need.
CurlHttpClient::CurlHttpClient(std::optional<ExtraTrust> extra) : extra_(std::move(extra)) {}

Result<HttpResponse> CurlHttpClient::get(const HttpRequest& request) {
  global_init();
  // Transfers may run on more than one thread; the bundle is made once and only read after.
  std::call_once(bundle_made_, [this] {
    if (extra_) extra_bundle_ = system_bundle() + "\n" + extra_->pem + "\n";
  });
  EasyHandle easy(curl_easy_init(), &curl_easy_cleanup);
  if (!easy) return fail("network", "could not start an HTTP transfer");
  CURL* h = easy.get();

  HttpResponse response;
  Transfer transfer{.easy = h,
                    .body = &response.body,
                    .sink = request.body_sink,
                    .limit = request.max_body_bytes,
                    .stop = request.stop,
                    .stall_timeout = request.stall_timeout};
  char error_text[CURL_ERROR_SIZE] = {};

  HeaderList headers(nullptr, &curl_slist_free_all);
  for (const auto& [name, value] : request.headers) {
    std::string line = name + ": " + value;
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (!grown) return fail("network", "out of memory building the request");
    headers.release();
    headers.reset(grown);
  }

  // Every option is checked: a transfer whose protocol, verification or limits could not be
  // set is not made at all.
  CURLcode set = CURLE_OK;
  auto option = [&](CURLoption which, auto value) {
    if (set == CURLE_OK) set = curl_easy_setopt(h, which, value);
  };
  option(CURLOPT_URL, request.url.c_str());
  option(CURLOPT_HTTPHEADER, headers.get());
  option(CURLOPT_PROTOCOLS_STR, "https");
  option(CURLOPT_FOLLOWLOCATION, 0L);
  option(CURLOPT_SSL_VERIFYPEER, 1L);
  option(CURLOPT_SSL_VERIFYHOST, 2L);
  option(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  option(CURLOPT_NOSIGNAL, 1L);
  option(CURLOPT_ERRORBUFFER, error_text);
  option(CURLOPT_CONNECTTIMEOUT_MS,
         static_cast<long>(std::chrono::milliseconds(request.connect_timeout).count()));
  if (request.total_timeout.count() > 0) {
    option(CURLOPT_TIMEOUT_MS,
           static_cast<long>(std::chrono::milliseconds(request.total_timeout).count()));
  }
  // A declared length over the cap is refused before the body is read.
  option(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body_bytes));
  option(CURLOPT_WRITEFUNCTION, on_body);
  option(CURLOPT_WRITEDATA, &transfer);
  option(CURLOPT_HEADERFUNCTION, on_header);
  option(CURLOPT_HEADERDATA, &transfer);
  option(CURLOPT_XFERINFOFUNCTION, on_progress);
  option(CURLOPT_XFERINFODATA, &transfer);
  option(CURLOPT_NOPROGRESS, 0L);

  curl_blob blob{extra_bundle_.data(), extra_bundle_.size(), CURL_BLOB_NOCOPY};
  if (extra_) {
    auto url = url::Url::parse(request.url);
    if (url && url->hostname() == extra_->host) option(CURLOPT_CAINFO_BLOB, &blob);
  }
  if (set != CURLE_OK) {
    return fail("network",
                std::string("could not set up the transfer: ") + curl_easy_strerror(set));
  }

  CURLcode rc = curl_easy_perform(h);
  if (transfer.sink_failed) return std::unexpected(*transfer.sink_failed);
  if (transfer.too_large || rc == CURLE_FILESIZE_EXCEEDED)
    return fail("too-large", "the answer from " + request.url + " is larger than " +
                                 std::to_string(request.max_body_bytes) + " bytes");
  if (transfer.stalled)
    return fail("network", "timed out: no data from " + request.url + " for " +
                               std::to_string(request.stall_timeout.count()) + " s");
  if (rc == CURLE_ABORTED_BY_CALLBACK) return fail("cancelled", "the request was cancelled");
  if (rc != CURLE_OK) {
    std::string detail = error_text[0] ? error_text : curl_easy_strerror(rc);
    if (rc == CURLE_OPERATION_TIMEDOUT) return fail("network", "timed out: " + detail);
    return fail("network", detail);
  }

  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  char* location = nullptr;
  if (response.status >= 300 && response.status < 400 &&
      curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
    response.location = location;
  return response;
}

std::unique_ptr<HttpClient> make_http_client() {
  if (build::test_cert_pem.empty()) return std::make_unique<CurlHttpClient>();
  auto origin = url::Url::parse(build::production_url);
  if (!origin) return std::make_unique<CurlHttpClient>();
  return std::make_unique<CurlHttpClient>(
      ExtraTrust{std::string(build::test_cert_pem), origin->hostname()});
}

}  // namespace orvanta::linux_shell
