// Downloads of the main window: the application picks the destination, and hears of each end.
#include "shells/windows/web_window.h"

#include <algorithm>

#include "base/log.h"
#include "shells/windows/com_handler.h"
#include "shells/windows/wide_text.h"
#include "shells/windows/win32_error.h"

namespace orvanta::windows_shell {

HRESULT WebView2Window::on_download_starting(ICoreWebView2DownloadStartingEventArgs* args) {
  AppEvents* events = host_.events();
  ComPtr<ICoreWebView2DownloadOperation> operation;
  LPWSTR raw_uri = nullptr;
  UniqueCoTaskString raw_path;
  if (!events || FAILED(args->get_DownloadOperation(operation.put())) || !operation) return S_OK;
  if (FAILED(operation->get_Uri(&raw_uri))) return S_OK;
  std::string url = take_co_task_string(raw_uri);
  std::filesystem::path proposed;
  if (SUCCEEDED(args->get_ResultFilePath(raw_path.put())) && raw_path) proposed = std::filesystem::path(raw_path.get());
  auto destination = events->on_download_started(url, proposed);
  // Without an answer WebView2 would save in a folder of its own choosing; the core gave none.
  if (!destination) {
    args->put_Cancel(TRUE);
    return S_OK;
  }
  // A destination the runtime refused would leave the folder to its choice as well.
  if (const HRESULT put = args->put_ResultFilePath(destination->c_str()); FAILED(put)) {
    log_failure("downloads", "setting the download's destination",
                hresult_error("web-view", "ICoreWebView2DownloadStartingEventArgs::put_ResultFilePath", put));
    args->put_Cancel(TRUE);
    return S_OK;
  }

  std::weak_ptr<WebView2Window*> weak = self_;
  auto changed = make_handler<ICoreWebView2StateChangedEventHandler,
                              HRESULT(ICoreWebView2DownloadOperation*, IUnknown*)>(
      IID_ICoreWebView2StateChangedEventHandler,
      [weak](ICoreWebView2DownloadOperation* which, IUnknown*) -> HRESULT {
        auto self = weak.lock();
        return self && *self ? (*self)->on_download_state(which) : S_OK;
      });
  EventRegistrationToken token{};
  if (SUCCEEDED(operation->add_StateChanged(changed.get(), &token))) {
    auto state_changed =
        EventSubscription::hold<&ICoreWebView2DownloadOperation::remove_StateChanged>(operation.get(), token);
    downloads_.push_back(Download{std::move(operation), std::move(state_changed), std::move(url)});
  }
  return S_OK;
}

HRESULT WebView2Window::on_download_state(ICoreWebView2DownloadOperation* operation) {
  COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  if (FAILED(operation->get_State(&state)) || state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) return S_OK;
  auto it = std::find_if(downloads_.begin(), downloads_.end(),
                         [operation](const Download& d) { return d.operation.get() == operation; });
  if (it == downloads_.end()) return S_OK;
  Download finished = std::move(*it);
  downloads_.erase(it);
  finished.state_changed.reset();
  std::optional<std::filesystem::path> final_path;
  UniqueCoTaskString raw_path;
  if (SUCCEEDED(operation->get_ResultFilePath(raw_path.put())) && raw_path) {
    if (*raw_path.get()) final_path = std::filesystem::path(raw_path.get());
  }
  // WebView2's total is the Content-Length as sent, while a content-encoded body is counted
  // decoded, so it is not passed on as the announced length: the state is the account here.
  DownloadEnd end;
  end.final_path = std::move(final_path);
  end.engine_succeeded = state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED;
  INT64 received = 0;
  if (SUCCEEDED(operation->get_BytesReceived(&received)) && received > 0) {
    end.received = static_cast<std::uint64_t>(received);
  }
  if (AppEvents* events = host_.events()) events->on_download_finished(finished.url, end);
  return S_OK;
}

}  // namespace orvanta::windows_shell
