// The downloads of one web view: the application picks each one's destination and hears of
// its end. Each download's StateChanged is held until that end, or until the web view goes.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <memory>
#include <string>
#include <vector>

#include "ports/error.h"
#include "shells/windows/com_handler.h"
#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {

class WebWindowHost;

class WebViewDownloads {
 public:
  // Subscribes to the web view's DownloadStarting, which came with the fourth revision of the
  // interface (every runtime since 2021).
  static Result<std::unique_ptr<WebViewDownloads>> attach(ICoreWebView2& view, WebWindowHost& host);
  WebViewDownloads(const WebViewDownloads&) = delete;
  WebViewDownloads& operator=(const WebViewDownloads&) = delete;

 private:
  explicit WebViewDownloads(WebWindowHost& host) : host_(host) {}
  HRESULT on_download_starting(ICoreWebView2DownloadStartingEventArgs* args);
  HRESULT on_state_changed(ICoreWebView2DownloadOperation* operation, IUnknown*);

  struct Download {
    ComPtr<ICoreWebView2DownloadOperation> operation;
    EventSubscription state_changed;
    std::string url;
  };
  WebWindowHost& host_;
  EventSubscription starting_;
  std::vector<Download> downloads_;
  WeakSelf<WebViewDownloads> self_{this};
};

}  // namespace orvanta::windows_shell
