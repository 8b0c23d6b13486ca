// The app's own pages, served from memory at the app's origin.
#include "shells/windows/web_window.h"

#include <shlwapi.h>

#include <optional>

#include "base/app_origin.h"
#include "base/log.h"
#include "pages/assets.h"
#include "shells/windows/wide_text.h"
#include "shells/windows/win32_error.h"
#include "url/url.h"

namespace orvanta::windows_shell {

HRESULT WebView2Window::on_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  LPWSTR raw_uri = nullptr;
  if (FAILED(args->get_Request(request.put())) || FAILED(request->get_Uri(&raw_uri))) return S_OK;
  const std::string uri = take_co_task_string(raw_uri);
  // Only the app's own origin is served, and only its two assets; everything else there is
  // not found.
  std::optional<pages::Asset> asset;
  if (auto address = url::Url::parse(uri); address && is_app_origin(*address)) {
    asset = pages::asset(address->pathname());
  }
  ComPtr<ICoreWebView2WebResourceResponse> response;
  if (asset) {
    ComPtr<IStream> content;
    *content.put() = SHCreateMemStream(asset->bytes.data(), static_cast<UINT>(asset->bytes.size()));
    if (!content) return E_OUTOFMEMORY;
    const std::wstring headers = L"Content-Type: " + to_wide(asset->mime_type);
    environment_->CreateWebResourceResponse(content.get(), 200, L"OK", headers.c_str(), response.put());
  } else {
    environment_->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", response.put());
  }
  if (!response) return S_OK;
  // Without the response the request goes on to the network, where the app's origin does
  // not exist: the page fails to load.
  if (const HRESULT put = args->put_Response(response.get()); FAILED(put)) {
    log_failure("web-view", "serving " + uri,
                hresult_error("web-view", "ICoreWebView2WebResourceRequestedEventArgs::put_Response", put));
  }
  return S_OK;
}

}  // namespace orvanta::windows_shell
