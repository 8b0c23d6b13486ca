#include "shells/windows/http_client_winhttp.h"

#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <memory>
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
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                          FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      GetModuleHandleW(L"winhttp.dll"), error, 0,
                                      reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
  std::string text = length && buffer ? to_utf8(std::wstring_view(buffer.get(), length)) : std::string();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
  return text.empty() ? "error " + std::to_string(error) : text + " (" + std::to_string(error) + ")";
}

// What the status callback reports about the request, and the event the caller waits on.
// The callback runs on WinHTTP's threads; the fields are written before the event is set and
// read after the wait, which orders them.
// It lives on the heap and belongs to the request handle: the callback frees it when WinHTTP
// closes the handle, which may be after get() has returned (a transfer given up for a stop or
// a time limit finishes closing in the background; wine's does only when the peer lets go).
struct Exchange {
  UniqueHandle step_done{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  DWORD step = 0;       // the completion that arrived
  DWORD bytes = 0;      // bytes available or read
  DWORD error = 0;      // the error of a failed step
  DWORD secure_failure = 0;
};

void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD info_length) {
  auto* exchange = reinterpret_cast<Exchange*>(context);
  if (!exchange) return;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE:
      if (info) exchange->secure_failure = *static_cast<const DWORD*>(info);
      return;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      delete exchange;  // the last call for the request: nothing refers to it any more
      return;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      exchange->bytes = info ? *static_cast<const DWORD*>(info) : 0;
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      exchange->bytes = info_length;
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      exchange->error = info ? static_cast<const WINHTTP_ASYNC_RESULT*>(info)->dwError : ERROR_WINHTTP_INTERNAL_ERROR;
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

// The open request of one exchange. Closing it ends whatever it is doing.
class Request {
 public:
  explicit Request(HINTERNET handle) : handle_(handle) {}
  ~Request() { WinHttpCloseHandle(handle_); }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;
  HINTERNET get() const { return handle_; }

 private:
  HINTERNET handle_;
};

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
    if (WaitForSingleObject(exchange.step_done.get(), static_cast<DWORD>(slice.count())) == WAIT_OBJECT_0)
      return Outcome::done;
  }
}

std::vector<unsigned char> pem_to_der(const std::string& pem) {
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size,
                            nullptr, nullptr))
    return {};
  std::vector<unsigned char> der(size);
  if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                            &size, nullptr, nullptr))
    return {};
  der.resize(size);
  return der;
}

// Whether the system trusts the chain of `certificate` for TLS to `host`.
bool system_trusts(PCCERT_CONTEXT certificate, const std::wstring& host) {
  CERT_CHAIN_PARA chain_para{};
  chain_para.cbSize = sizeof chain_para;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  if (!CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &chain_para, 0, nullptr,
                               &chain))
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
  const bool trusted = CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status) &&
                       status.dwError == 0;
  CertFreeCertificateChain(chain);
  return trusted;
}

std::optional<std::wstring> query_text(HINTERNET request, DWORD what) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size, WINHTTP_NO_HEADER_INDEX))
    return std::nullopt;
  text.resize(size / sizeof(wchar_t));
  return text;
}

}  // namespace

WinHttpClient::WinHttpClient(std::optional<ExtraTrust> extra) {
  if (!extra) return;
  extra_der_ = pem_to_der(extra->pem);
  extra_host_ = extra->host;
}

Result<HttpResponse> WinHttpClient::get(const HttpRequest& request) {
  const auto url = url::Url::parse(request.url);
  if (!url) return fail("network", "not an address: " + request.url);
  if (url->scheme() != "https") return fail("network", "only https addresses are fetched: " + request.url);
  std::string host = url->hostname();
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  const INTERNET_PORT port = url->port().empty() ? INTERNET_DEFAULT_HTTPS_PORT
                                                 : static_cast<INTERNET_PORT>(std::stoi(url->port()));
  const std::wstring wide_host = to_wide(host);
  const std::wstring target = to_wide(url->pathname() + url->search());
  auto failed = [&](DWORD error, const char* what) {
    if (error == ERROR_WINHTTP_TIMEOUT)
      return fail("network", "timed out: " + std::string(what) + " for " + request.url);
    return fail("network", std::string(what) + " for " + request.url + " failed: " + winhttp_text(error));
  };

  const std::wstring agent = to_wide(std::string(names::product_name) + "/" + std::string(names::version));
  UniqueInternet session(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
  if (!session)  // before Windows 8.1 there is no automatic proxy
    session.reset(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
  if (!session) return failed(GetLastError(), "WinHttpOpen");
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  if (!WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;  // a system without TLS 1.3
    if (!WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols))
      return failed(GetLastError(), "choosing TLS 1.2");
  }
  // Connecting (name lookup included) has its own limit; sending and each wait for data the
  // stall limit: the transfer fails when not a single byte arrives for that long.
  const int connect_ms = static_cast<int>(std::chrono::milliseconds(request.connect_timeout).count());
  const int stall_ms = static_cast<int>(std::chrono::milliseconds(request.stall_timeout).count());
  WinHttpSetTimeouts(session.get(), connect_ms, connect_ms, stall_ms, stall_ms);

  UniqueInternet connection(WinHttpConnect(session.get(), wide_host.c_str(), port, 0));
  if (!connection) return failed(GetLastError(), "WinHttpConnect");

  auto owned = std::make_unique<Exchange>();
  if (!owned->step_done) return fail("network", "no event object");
  HINTERNET opened = WinHttpOpenRequest(connection.get(), L"GET", target.c_str(), nullptr, WINHTTP_NO_REFERER,
                                        WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
  if (!opened) return failed(GetLastError(), "WinHttpOpenRequest");
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(owned.get());
  if (!WinHttpSetOption(opened, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context) ||
      WinHttpSetStatusCallback(opened, on_status, WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS |
                                                      WINHTTP_CALLBACK_FLAG_SECURE_FAILURE |
                                                      WINHTTP_CALLBACK_FLAG_HANDLES, 0) ==
          WINHTTP_INVALID_STATUS_CALLBACK) {
    const DWORD error = GetLastError();
    WinHttpCloseHandle(opened);
    return failed(error, "WinHttpSetStatusCallback");
  }
  // From here the request handle owns the exchange (see on_status).
  Exchange& exchange = *owned.release();
  Request handle(opened);

  // Redirects come back to the caller, which decides where it goes next. No connection
  // outlives its request: one opened under this request's trust must never carry another's
  // (wine's WinHTTP shares kept-alive connections between sessions).
  DWORD disabled = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_KEEP_ALIVE;
  if (!WinHttpSetOption(handle.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled))
    return failed(GetLastError(), "turning redirects and kept-alive connections off");
  // The test certificate is nobody's root: for its one host the system's answer "unknown
  // authority" (and only that) is set aside here and the certificate checked below instead.
  const bool extra_host = !extra_der_.empty() && host == extra_host_;
  if (extra_host) {
    DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
    if (!WinHttpSetOption(handle.get(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags))
      return failed(GetLastError(), "trusting the test certificate");
  }
  std::wstring headers;
  for (const auto& [name, value] : request.headers) headers += to_wide(name + ": " + value) + L"\r\n";
  if (!headers.empty() &&
      !WinHttpAddRequestHeaders(handle.get(), headers.c_str(), static_cast<DWORD>(-1),
                                WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
    return failed(GetLastError(), "adding the request headers");

  // A stop request ends every wait below; so does the overall deadline.
  std::optional<Clock::time_point> deadline;
  if (request.total_timeout.count() > 0) deadline = Clock::now() + request.total_timeout;
  auto step = [&](BOOL started, DWORD expected, const char* what) -> Status {
    if (!started) return failed(GetLastError(), what);
    switch (await_step(exchange, request.stop, request.stall_timeout, deadline)) {
      case Outcome::done: break;
      case Outcome::cancelled: return fail("cancelled", "the request was cancelled");
      case Outcome::stalled:
        return fail("network", "timed out: no data from " + request.url + " for " +
                                   std::to_string(request.stall_timeout.count()) + " s");
      case Outcome::overdue:
        return fail("network", "timed out: " + request.url + " took longer than " +
                                   std::to_string(request.total_timeout.count()) + " s");
    }
    if (exchange.step == WINHTTP_CALLBACK_STATUS_REQUEST_ERROR) {
      if (exchange.error == ERROR_WINHTTP_SECURE_FAILURE)
        return fail("network", "TLS with " + host + " failed: the certificate is not trusted (flags " +
                                   std::to_string(exchange.secure_failure) + ")");
      return failed(exchange.error, what);
    }
    if (exchange.step != expected) return fail("network", std::string(what) + ": unexpected completion");
    return {};
  };

  if (auto sent = step(WinHttpSendRequest(handle.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA,
                                          0, 0, context),
                       WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE, "sending the request");
      !sent)
    return std::unexpected(sent.error());
  if (auto received = step(WinHttpReceiveResponse(handle.get(), nullptr), WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE,
                           "receiving the answer");
      !received)
    return std::unexpected(received.error());

  if (extra_host) {
    PCCERT_CONTEXT certificate = nullptr;
    DWORD size = sizeof certificate;
    if (!WinHttpQueryOption(handle.get(), WINHTTP_OPTION_SERVER_CERT_CONTEXT, &certificate, &size) || !certificate)
      return fail("network", "the server's certificate cannot be read");
    const bool pinned = certificate->cbCertEncoded == extra_der_.size() &&
                        std::equal(extra_der_.begin(), extra_der_.end(), certificate->pbCertEncoded);
    const bool trusted = pinned || system_trusts(certificate, wide_host);
    CertFreeCertificateContext(certificate);
    if (!trusted) return fail("network", "TLS with " + host + " failed: the certificate is not trusted");
  }

  HttpResponse response;
  DWORD status = 0, size = sizeof status;
  if (!WinHttpQueryHeaders(handle.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    return failed(GetLastError(), "reading the status");
  response.status = static_cast<long>(status);
  if (status >= 300 && status < 400) {
    if (auto location = query_text(handle.get(), WINHTTP_QUERY_LOCATION)) {
      if (auto target_url = url::Url::parse(to_utf8(*location), &*url)) response.location = target_url->href();
    }
  }
  const auto too_large = [&] {
    return fail("too-large", "the answer from " + request.url + " is larger than " +
                                 std::to_string(request.max_body_bytes) + " bytes");
  };
  // A declared length over the cap is refused before the body is read.
  if (auto length = query_text(handle.get(), WINHTTP_QUERY_CONTENT_LENGTH)) {
    try {
      if (std::stoull(to_utf8(*length)) > request.max_body_bytes) return too_large();
    } catch (const std::exception&) {
      return fail("network", "the answer from " + request.url + " declares no usable length");
    }
  }

  std::vector<std::uint8_t> chunk;
  while (true) {
    if (auto available = step(WinHttpQueryDataAvailable(handle.get(), nullptr),
                              WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE, "waiting for data");
        !available)
      return std::unexpected(available.error());
    if (exchange.bytes == 0) break;  // the end of the body
    if (response.body.size() + exchange.bytes > request.max_body_bytes) return too_large();
    chunk.resize(exchange.bytes);
    if (auto read = step(WinHttpReadData(handle.get(), chunk.data(), static_cast<DWORD>(chunk.size()), nullptr),
                         WINHTTP_CALLBACK_STATUS_READ_COMPLETE, "reading the answer");
        !read)
      return std::unexpected(read.error());
    response.body.insert(response.body.end(), chunk.begin(), chunk.begin() + exchange.bytes);
  }
  return response;
}

std::unique_ptr<HttpClient> make_http_client() {
  if (build::test_cert_pem.empty()) return std::make_unique<WinHttpClient>();
  auto origin = url::Url::parse(build::production_url);
  if (!origin) return std::make_unique<WinHttpClient>();
  return std::make_unique<WinHttpClient>(ExtraTrust{std::string(build::test_cert_pem), origin->hostname()});
}

}  // namespace orvanta::windows_shell
