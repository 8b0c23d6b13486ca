#include "shells/windows/http_client_winhttp.h"

#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <span>
#include <stop_token>

#include "base/names.h"
#include "build_config.h"
#include "shells/windows/wide_text.h"
#include "shells/windows/win32_handles.h"
#include "url/url.h"

namespace orvanta::windows_shell {
namespace {

#ifndef WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3
#define WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3 0x00002000
#endif

using Clock = std::chrono::steady_clock;

std::string winhttp_text(DWORD error) {
  UniqueLocalMemory<wchar_t> buffer;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the "buffer" argument is where the allocation goes.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                         FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     GetModuleHandleW(L"winhttp.dll"), error, 0,
                     reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
  std::string text =
      length && buffer ? to_utf8(std::wstring_view(buffer.get(), length)) : std::string();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
    text.pop_back();
  return text.empty() ? "error " + std::to_string(error)
                      : text + " (" + std::to_string(error) + ")";
}

// What the status callback reports about the request, and the event the caller waits on.
// The callback runs on WinHTTP's threads; the fields are written before the event is set and
// read after the wait, which orders them.
// It lives on the heap and belongs to the request handle: the callback frees it when WinHTTP
// closes the handle, which may be after get() has returned (a transfer given up for a stop or
// a time limit finishes closing in the background; wine's does only when the peer lets go).
struct Exchange {
  UniqueHandle step_done{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  DWORD step = 0;   // the completion that arrived
  DWORD bytes = 0;  // bytes available or read
  DWORD error = 0;  // the error of a failed step
  DWORD secure_failure = 0;
};

void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info,
                        DWORD info_length) {
  auto* exchange = reinterpret_cast<Exchange*>(context);
  if (!exchange) return;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE:
      if (info) exchange->secure_failure = *static_cast<const DWORD*>(info);
      return;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      // The last call for the request: nothing refers to the exchange any more.
      std::unique_ptr<Exchange>{exchange};
      return;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      exchange->bytes = info ? *static_cast<const DWORD*>(info) : 0;
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      exchange->bytes = info_length;
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      exchange->error = info ? static_cast<const WINHTTP_ASYNC_RESULT*>(info)->dwError
                             : ERROR_WINHTTP_INTERNAL_ERROR;
      break;
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      break;
    default:
      return;
  }
  exchange->step = status;
  SetEvent(exchange->step_done.get());
}

enum class Outcome { done, cancelled, stalled, overdue };

// How often a wait looks at the stop token. The stop is polled rather than delivered by a
// std::stop_callback: with this toolchain's libstdc++ (GCC 12, no futex on Windows) the
// callback's destructor, run here when a stop from another thread has just woken the wait,
// waits for that thread to report the callback finished and can miss the report and wait
// forever. A stop then ended the request only most of the time.
constexpr std::chrono::milliseconds stop_poll{50};

// Waits for the step just started: its completion, a stop request, the stall limit (no step
// completes without data arriving, so a step that takes longer means nothing arrived for that
// long, connecting included) or the overall deadline. WinHTTP's own receive time-out is not
// relied on: wine's does not cover the TLS handshake.
Outcome await_step(Exchange& exchange, const std::stop_token& stop, std::chrono::seconds stall,
                   std::optional<Clock::time_point> deadline) {
  std::optional<Clock::time_point> until;
  Outcome late = Outcome::stalled;
  if (stall.count() > 0) until = Clock::now() + stall;
  if (deadline && (!until || *deadline <= *until)) until = deadline, late = Outcome::overdue;
  while (true) {
    if (stop.stop_requested()) return Outcome::cancelled;
    auto slice = stop_poll;
    if (until) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now());
      if (left.count() <= 0) return late;
      slice = std::min(slice, left);
    }
    if (WaitForSingleObject(exchange.step_done.get(), static_cast<DWORD>(slice.count())) ==
        WAIT_OBJECT_0)
      return Outcome::done;
  }
}

std::vector<unsigned char> pem_to_der(const std::string& pem) {
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                            nullptr, &size, nullptr, nullptr))
    return {};
  std::vector<unsigned char> der(size);
  if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                            der.data(), &size, nullptr, nullptr))
    return {};
  der.resize(size);
  return der;
}

// Whether the system trusts the chain of `certificate` for TLS to `host`.
bool system_trusts(PCCERT_CONTEXT certificate, const std::wstring& host) {
  CERT_CHAIN_PARA chain_para{};
  chain_para.cbSize = sizeof chain_para;
  UniqueCertificateChain chain;
  if (!CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &chain_para,
                               0, nullptr, chain.put()))
    return false;
  HTTPSPolicyCallbackData https{};
  https.cbStruct = sizeof https;
  https.dwAuthType = AUTHTYPE_SERVER;
  https.pwszServerName = const_cast<wchar_t*>(host.c_str());
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &https;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  return CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status) &&
         status.dwError == 0;
}

std::optional<std::wstring> query_text(HINTERNET request, DWORD what) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                           WINHTTP_NO_HEADER_INDEX))
    return std::nullopt;
  text.resize(size / sizeof(wchar_t));
  return text;
}

// Where a request goes: the host as WinHTTP takes it (no brackets around an IPv6 address),
// the port and the path with the query.
struct Target {
  std::string host;
  std::wstring wide_host;
  INTERNET_PORT port = INTERNET_DEFAULT_HTTPS_PORT;
  std::wstring path;
};

Result<Target> target_of(const std::string& address) {
  const auto url = url::Url::parse(address);
  if (!url) return fail("network", "not an address: " + address);
  if (url->scheme() != "https")
    return fail("network", "only https addresses are fetched: " + address);
  Target target;
  target.host = url->hostname();
  if (target.host.size() > 2 && target.host.front() == '[')
    target.host = target.host.substr(1, target.host.size() - 2);
  target.wide_host = to_wide(target.host);
  if (auto port = url->port_number()) target.port = *port;
  target.path = to_wide(url->pathname() + url->search());
  return target;
}

std::unexpected<Error> network_failure(DWORD error, std::string_view what,
                                       const std::string& address) {
  if (error == ERROR_WINHTTP_TIMEOUT)
    return fail("network", "timed out: " + std::string(what) + " for " + address);
  return fail("network", std::string(what) + " for " + address + " failed: " + winhttp_text(error));
}

// An asynchronous session limited to TLS 1.2 and later, with the request's time limits.
Result<UniqueInternet> open_session(const HttpRequest& request) {
  const std::wstring agent =
      to_wide(std::string(names::product_name) + "/" + std::string(names::version));
  UniqueInternet session(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                                     WINHTTP_FLAG_ASYNC));
  if (!session)  // before Windows 8.1 there is no automatic proxy
    session.reset(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                              WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
  if (!session) return network_failure(GetLastError(), "WinHttpOpen", request.url);
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  if (!WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                        sizeof protocols)) {
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;  // a system without TLS 1.3
    if (!WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                          sizeof protocols))
      return network_failure(GetLastError(), "choosing TLS 1.2", request.url);
  }
  // Connecting (name lookup included) has its own limit; sending and each wait for data the
  // stall limit: the transfer fails when not a single byte arrives for that long.
  const int connect_ms =
      static_cast<int>(std::chrono::milliseconds(request.connect_timeout).count());
  const int stall_ms = static_cast<int>(std::chrono::milliseconds(request.stall_timeout).count());
  WinHttpSetTimeouts(session.get(), connect_ms, connect_ms, stall_ms, stall_ms);
  return session;
}

// One request's handles, in the order they close (the request first), and the exchange its
// status callback reports to. Each step is started and then awaited here.
class Transfer {
 public:
  explicit Transfer(const HttpRequest& request) : request_(request) {
    if (request.total_timeout.count() > 0) deadline_ = Clock::now() + request.total_timeout;
  }

  static Result<std::unique_ptr<Transfer>> open(const HttpRequest& request, const Target& target) {
    auto transfer = std::make_unique<Transfer>(request);
    auto session = open_session(request);
    if (!session) return std::unexpected(session.error());
    transfer->session_ = std::move(*session);
    transfer->connection_.reset(
        WinHttpConnect(transfer->session_.get(), target.wide_host.c_str(), target.port, 0));
    if (!transfer->connection_)
      return network_failure(GetLastError(), "WinHttpConnect", request.url);
    if (auto made = transfer->open_request(target); !made) return std::unexpected(made.error());
    return transfer;
  }

  HINTERNET handle() const { return request_handle_.get(); }
  DWORD_PTR context() const { return context_; }
  DWORD bytes() const { return exchange_->bytes; }

  // Starts nothing itself: `started` is the answer of the call that started the step, which
  // is then awaited (a stop request, the stall limit and the overall deadline end the wait).
  Status step(BOOL started, DWORD expected, const char* what) {
    if (!started) return network_failure(GetLastError(), what, request_.url);
    switch (await_step(*exchange_, request_.stop, request_.stall_timeout, deadline_)) {
      case Outcome::done:
        break;
      case Outcome::cancelled:
        return fail("cancelled", "the request was cancelled");
      case Outcome::stalled:
        return fail("network", "timed out: no data from " + request_.url + " for " +
                                   std::to_string(request_.stall_timeout.count()) + " s");
      case Outcome::overdue:
        return fail("network", "timed out: " + request_.url + " took longer than " +
                                   std::to_string(request_.total_timeout.count()) + " s");
    }
    if (exchange_->step == WINHTTP_CALLBACK_STATUS_REQUEST_ERROR) {
      if (exchange_->error == ERROR_WINHTTP_SECURE_FAILURE)
        return fail("network", "TLS with " + url_host_ +
                                   " failed: the certificate is not trusted (flags " +
                                   std::to_string(exchange_->secure_failure) + ")");
      return network_failure(exchange_->error, what, request_.url);
    }
    if (exchange_->step != expected)
      return fail("network", std::string(what) + ": unexpected completion");
    return {};
  }

 private:
  // The request handle, with the exchange handed to it: from the moment its status callback is
  // set, the callback frees the exchange when WinHTTP closes the handle (see on_status), which
  // may be after this object has gone.
  Status open_request(const Target& target) {
    url_host_ = target.host;
    auto owned = std::make_unique<Exchange>();
    if (!owned->step_done) return fail("network", "no event object");
    request_handle_.reset(WinHttpOpenRequest(connection_.get(), L"GET", target.path.c_str(),
                                             nullptr, WINHTTP_NO_REFERER,
                                             WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
    if (!request_handle_)
      return network_failure(GetLastError(), "WinHttpOpenRequest", request_.url);
    context_ = reinterpret_cast<DWORD_PTR>(owned.get());
    if (!WinHttpSetOption(request_handle_.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context_,
                          sizeof context_) ||
        WinHttpSetStatusCallback(request_handle_.get(), on_status,
                                 WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS |
                                     WINHTTP_CALLBACK_FLAG_SECURE_FAILURE |
                                     WINHTTP_CALLBACK_FLAG_HANDLES,
                                 0) == WINHTTP_INVALID_STATUS_CALLBACK) {
      // No callback: closing the handle frees nothing, and `owned` frees the exchange.
      return network_failure(GetLastError(), "WinHttpSetStatusCallback", request_.url);
    }
    exchange_ = owned.release();
    return {};
  }

  const HttpRequest& request_;
  std::optional<Clock::time_point> deadline_;
  std::string url_host_;
  UniqueInternet session_;
  UniqueInternet connection_;
  UniqueInternet request_handle_;  // last: closed first
  Exchange* exchange_ = nullptr;   // the request handle's (see open_request)
  DWORD_PTR context_ = 0;
};

// Redirects come back to the caller, which decides where it goes next. No connection outlives
// its request: one opened under this request's trust must never carry another's (wine's
// WinHTTP shares kept-alive connections between sessions). The test certificate is nobody's
// root: for its one host the system's answer "unknown authority" (and only that) is set aside
// here and the certificate checked once the answer has come (check_certificate).
Status prepare_request(const Transfer& transfer, const HttpRequest& request, bool extra_host) {
  DWORD disabled = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_KEEP_ALIVE;
  if (!WinHttpSetOption(transfer.handle(), WINHTTP_OPTION_DISABLE_FEATURE, &disabled,
                        sizeof disabled))
    return network_failure(GetLastError(), "turning redirects and kept-alive connections off",
                           request.url);
  if (extra_host) {
    DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
    if (!WinHttpSetOption(transfer.handle(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags))
      return network_failure(GetLastError(), "trusting the test certificate", request.url);
  }
  std::wstring headers;
  for (const auto& [name, value] : request.headers)
    headers += to_wide(name + ": " + value) + L"\r\n";
  if (!headers.empty() &&
      !WinHttpAddRequestHeaders(transfer.handle(), headers.c_str(), static_cast<DWORD>(-1),
                                WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
    return network_failure(GetLastError(), "adding the request headers", request.url);
  return {};
}

// For the test certificate's host: the server's certificate is the pinned one, or one the
// system trusts for that host.
Status check_certificate(const Transfer& transfer, const Target& target,
                         const std::vector<unsigned char>& pinned) {
  UniqueCertificate certificate;
  DWORD size = sizeof(PCCERT_CONTEXT);
  if (!WinHttpQueryOption(transfer.handle(), WINHTTP_OPTION_SERVER_CERT_CONTEXT, certificate.put(),
                          &size) ||
      !certificate)
    return fail("network", "the server's certificate cannot be read");
  const bool same = certificate.get()->cbCertEncoded == pinned.size() &&
                    std::equal(pinned.begin(), pinned.end(), certificate.get()->pbCertEncoded);
  if (!same && !system_trusts(certificate.get(), target.wide_host))
    return fail("network", "TLS with " + target.host + " failed: the certificate is not trusted");
  return {};
}

// The status, and for a redirect its target made absolute.
Status read_head(const Transfer& transfer, const HttpRequest& request, HttpResponse& response) {
  DWORD status = 0, size = sizeof status;
  if (!WinHttpQueryHeaders(transfer.handle(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    return network_failure(GetLastError(), "reading the status", request.url);
  response.status = static_cast<long>(status);
  if (status >= 300 && status < 400) {
    if (auto location = query_text(transfer.handle(), WINHTTP_QUERY_LOCATION)) {
      if (auto target = url::Url::parse(to_utf8(*location), request.url))
        response.location = target->href();
    }
  }
  return {};
}

std::unexpected<Error> too_large(const HttpRequest& request) {
  return fail("too-large", "the answer from " + request.url + " is larger than " +
                               std::to_string(request.max_body_bytes) + " bytes");
}

// A declared length over the cap is refused before the body is read.
Status check_declared_length(const Transfer& transfer, const HttpRequest& request) {
  auto length = query_text(transfer.handle(), WINHTTP_QUERY_CONTENT_LENGTH);
  if (!length) return {};
  try {
    if (std::stoull(to_utf8(*length)) > request.max_body_bytes) return too_large(request);
  } catch (const std::exception&) {
    return fail("network", "the answer from " + request.url + " declares no usable length");
  }
  return {};
}

// The body, a piece at a time, into the response or the request's sink; the cap holds at
// every piece, so an endless body ends at the first piece past it.
Status read_body(Transfer& transfer, const HttpRequest& request, HttpResponse& response) {
  std::vector<std::uint8_t> piece(max_body_piece);
  std::uint64_t received = 0;
  while (true) {
    if (auto available = transfer.step(WinHttpQueryDataAvailable(transfer.handle(), nullptr),
                                       WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE, "waiting for data");
        !available)
      return available;
    if (transfer.bytes() == 0) return {};  // the end of the body
    const DWORD wanted = std::min<DWORD>(transfer.bytes(), static_cast<DWORD>(piece.size()));
    if (auto read = transfer.step(WinHttpReadData(transfer.handle(), piece.data(), wanted, nullptr),
                                  WINHTTP_CALLBACK_STATUS_READ_COMPLETE, "reading the answer");
        !read)
      return read;
    const std::span<const std::uint8_t> got(piece.data(), transfer.bytes());
    received += got.size();
    if (received > request.max_body_bytes) return too_large(request);
    if (request.body_sink) {
      if (auto written = request.body_sink->write(got); !written) return written;
    } else {
      response.body.insert(response.body.end(), got.begin(), got.end());
    }
  }
}

}  // namespace

WinHttpClient::WinHttpClient(std::optional<ExtraTrust> extra) {
  if (!extra) return;
  extra_der_ = pem_to_der(extra->pem);
  extra_host_ = extra->host;
}

Result<HttpResponse> WinHttpClient::get(const HttpRequest& request) {
  auto target = target_of(request.url);
  if (!target) return std::unexpected(target.error());
  auto transfer = Transfer::open(request, *target);
  if (!transfer) return std::unexpected(transfer.error());
  Transfer& t = **transfer;
  const bool extra_host = !extra_der_.empty() && target->host == extra_host_;
  if (auto prepared = prepare_request(t, request, extra_host); !prepared)
    return std::unexpected(prepared.error());

  if (auto sent = t.step(WinHttpSendRequest(t.handle(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                            WINHTTP_NO_REQUEST_DATA, 0, 0, t.context()),
                         WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE, "sending the request");
      !sent)
    return std::unexpected(sent.error());
  if (auto received = t.step(WinHttpReceiveResponse(t.handle(), nullptr),
                             WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE, "receiving the answer");
      !received)
    return std::unexpected(received.error());
  if (extra_host) {
    if (auto trusted = check_certificate(t, *target, extra_der_); !trusted)
      return std::unexpected(trusted.error());
  }

  HttpResponse response;
  if (auto head = read_head(t, request, response); !head) return std::unexpected(head.error());
  if (auto declared = check_declared_length(t, request); !declared)
    return std::unexpected(declared.error());
  // A streamed request wants the body of a 2xx answer only; any other is left unread.
  const bool wanted = !request.body_sink || (response.status >= 200 && response.status <= 299);
  if (wanted) {
    if (auto body = read_body(t, request, response); !body) return std::unexpected(body.error());
  }
  return response;
}

std::unique_ptr<HttpClient> make_http_client() {
  if (build::test_cert_pem.empty()) return std::make_unique<WinHttpClient>();
  auto origin = url::Url::parse(build::production_url);
  if (!origin) return std::make_unique<WinHttpClient>();
  return std::make_unique<WinHttpClient>(
      ExtraTrust{std::string(build::test_cert_pem), origin->hostname()});
}

}  // namespace orvanta::windows_shell
