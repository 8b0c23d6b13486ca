// The page bridge of the main window: a page's command in, the application's answer back to
// the same document, framed so that the page matches it to its call.
#include "shells/windows/web_window.h"

#include <span>

#include "base/log.h"
#include "base/names.h"
#include "base/text.h"
#include "bridge/command_bridge.h"
#include "shells/windows/page_message.h"
#include "shells/windows/wide_text.h"
#include "shells/windows/win32_error.h"
#include "shells/windows/web_window_parts.h"

namespace orvanta::embedded {
std::span<const unsigned char> bridge_shim_js();
}  // namespace orvanta::embedded

namespace orvanta::windows_shell {

const std::wstring& bridge_shim_source() {
  static const std::wstring source = [] {
    const auto bytes = embedded::bridge_shim_js();
    return to_wide(with_bridge_texts(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  }();
  return source;
}

// WebView2 runs a document-created script in every frame; the page script is for top-level
// documents only, so it runs only where the window is its own top.
std::wstring top_frame_only(std::string_view script) {
  std::string wrapped = "if (window === window.top) {\n";
  wrapped += script;
  wrapped += "\n}\n";
  return to_wide(wrapped);
}

HRESULT WebView2Window::on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  AppEvents* events = host_.events();
  LPWSTR raw_source = nullptr;
  LPWSTR raw_text = nullptr;
  if (!events || FAILED(args->get_Source(&raw_source))) return S_OK;
  const std::string source = take_co_task_string(raw_source);
  // A message that is not a string is none of ours.
  if (FAILED(args->TryGetWebMessageAsString(&raw_text))) return S_OK;
  const std::string text = take_co_task_string(raw_text);
  auto request = parse_page_request(text);
  if (!request) return S_OK;
  const PageCaller caller{label_, true, source};
  const PageAnswer answer = events->on_page_message(caller, request->command);
  const std::wstring reply = to_wide(page_reply(request->id, answer));
  if (!web_view_) return S_OK;
  // A reply that does not arrive leaves the page's call waiting for good; the log names the
  // call, never what it carried.
  if (const HRESULT posted = web_view_->PostWebMessageAsJson(reply.c_str()); FAILED(posted)) {
    log_failure("web-view", "answering page command " + std::to_string(request->id),
                hresult_error("web-view", "ICoreWebView2::PostWebMessageAsJson", posted));
  }
  return S_OK;
}

}  // namespace orvanta::windows_shell
