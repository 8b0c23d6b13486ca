/*
 * Follows each download from the web view's starting event to its end. The starting handler asks
 * the application for a destination and cancels the download when there is none; otherwise it
 * subscribes to the download's state and keeps an entry in downloads_. The state handler finds
 * that entry again, removes it and reports the result. The application is looked up through the
 * host at each event, since it may be absent.
 */
#include "shells/windows/web_view_downloads.h"

#include <algorithm>

#include "base/log.h"
#include "shells/windows/download_end.h"
#include "shells/windows/web_view_session.h"
#include "shells/windows/webview2_handlers.h"
#include "shells/windows/wide_text.h"
#include "shells/windows/win32_error.h"

namespace orvanta::windows_shell {

Result<std::unique_ptr<WebViewDownloads>> WebViewDownloads::attach(ICoreWebView2& view,
                                                                   WebWindowHost& host) {
  ComPtr<ICoreWebView2_4> view4;
  if (const HRESULT got = ComPtr<ICoreWebView2>::retain(&view).query(IID_ICoreWebView2_4, view4);
      FAILED(got)) {
    return fail_hresult("web-view", "the runtime lacks ICoreWebView2_4 (downloads)", got);
  }
  // The object exists before the subscription, because the handler is bound to its self_; on
  // failure both are dropped together.
  std::unique_ptr<WebViewDownloads> self(new WebViewDownloads(host));
  auto starting =
      subscribe<&ICoreWebView2_4::add_DownloadStarting, &ICoreWebView2_4::remove_DownloadStarting>(
          *view4.get(), self->self_.to<&WebViewDownloads::on_download_starting>());
  if (!starting) return std::unexpected(starting.error());
  self->starting_ = std::move(*starting);
  return self;
}

HRESULT WebViewDownloads::on_download_starting(ICoreWebView2DownloadStartingEventArgs* args) {
  AppEvents* events = host_.events();
  ComPtr<ICoreWebView2DownloadOperation> operation;
  LPWSTR raw_uri = nullptr;
  UniqueCoTaskString raw_path;
  if (!events || FAILED(args->get_DownloadOperation(operation.put())) || !operation) return S_OK;
  if (FAILED(operation->get_Uri(&raw_uri))) return S_OK;
  std::string url = take_co_task_string(raw_uri);
  // Stays empty when the runtime proposes no path; the application is asked all the same.
  std::filesystem::path proposed;
  if (SUCCEEDED(args->get_ResultFilePath(raw_path.put())) && raw_path)
    proposed = std::filesystem::path(raw_path.get());
  auto destination = events->on_download_started(url, proposed);
  // Without an answer WebView2 would save in a folder of its own choosing; the core gave none.
  if (!destination) {
    args->put_Cancel(TRUE);
    return S_OK;
  }
  // A destination the runtime refused would leave the folder to its choice as well.
  if (const HRESULT put = args->put_ResultFilePath(destination->c_str()); FAILED(put)) {
    log_failure("downloads", "setting the download's destination",
                hresult_error("web-view",
                              "ICoreWebView2DownloadStartingEventArgs::put_ResultFilePath", put));
    args->put_Cancel(TRUE);
    return S_OK;
  }
  // Without it the download still runs to its end, but the application never hears of it.
  auto state_changed = subscribe<&ICoreWebView2DownloadOperation::add_StateChanged,
                                 &ICoreWebView2DownloadOperation::remove_StateChanged>(
      *operation.get(), self_.to<&WebViewDownloads::on_state_changed>());
  if (!logged("downloads", "following a download", state_changed)) return S_OK;
  // The entry holds a reference to the operation, so its pointer stays a valid key for
  // on_state_changed to search by.
  downloads_.push_back(Download{std::move(operation), std::move(*state_changed), std::move(url)});
  return S_OK;
}

HRESULT WebViewDownloads::on_state_changed(ICoreWebView2DownloadOperation* operation, IUnknown*) {
  COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  // Only a state other than in progress, completed or interrupted, goes on from here.
  if (FAILED(operation->get_State(&state)) || state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS)
    return S_OK;
  auto it = std::find_if(downloads_.begin(), downloads_.end(),
                         [operation](const Download& d) { return d.operation.get() == operation; });
  if (it == downloads_.end()) return S_OK;
  // Moved out before the erase, as the url is still needed and the application's callback then
  // runs with no iterator into downloads_ in use. This copy also keeps the operation alive until
  // the handler returns.
  Download finished = std::move(*it);
  downloads_.erase(it);
  finished.state_changed.reset();
  UniqueCoTaskString raw_path;
  const HRESULT got_path = operation->get_ResultFilePath(raw_path.put());
  INT64 received = 0;
  // An unreadable count is reported as 0 bytes, and an unreadable path below as an empty one, so
  // the end is still worked out.
  if (FAILED(operation->get_BytesReceived(&received))) received = 0;
  const auto end =
      download_end(state, received, SUCCEEDED(got_path) && raw_path ? raw_path.get() : L"");
  if (AppEvents* events = host_.events(); events && end)
    events->on_download_finished(finished.url, *end);
  return S_OK;
}

}  // namespace orvanta::windows_shell
