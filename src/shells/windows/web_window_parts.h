// The pieces of the main window's web view that more than one of its files use.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace orvanta::windows_shell {

// The bridge's page-side script, with the refusal framing filled in.
const std::wstring& bridge_shim_source();
// WebView2 runs a document-created script in every frame; the page script is for top-level
// documents only, so it runs only where the window is its own top.
std::wstring top_frame_only(std::string_view script);
// Posted to the window by its web view's ProcessFailed handler, so that the web view recovers
// once that handler has returned, never inside the failed web view's own event. WPARAM is 1
// when the browser process ended (a new web view is needed), 0 when the page's did.
inline constexpr UINT renew_web_view_message = WM_APP + 1;

}  // namespace orvanta::windows_shell
