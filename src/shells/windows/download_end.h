// How a download's end is told to the application, from what the runtime reports of it.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <optional>
#include <string_view>

#include "ports/app_events.h"

namespace orvanta::windows_shell {

// Nothing while the download is in progress. WebView2's total is the Content-Length as sent,
// while a content-encoded body is counted decoded, so no announced length is passed on: the
// state is the account. An empty path (the runtime wrote nothing) is no final path.
std::optional<DownloadEnd> download_end(COREWEBVIEW2_DOWNLOAD_STATE state, INT64 received,
                                        std::wstring_view result_path);

}  // namespace orvanta::windows_shell
