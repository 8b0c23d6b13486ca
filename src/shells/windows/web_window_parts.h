// The pieces of the main window's web view that more than one of its files use.
#pragma once

#include <string>
#include <string_view>

namespace orvanta::windows_shell {

// The bridge's page-side script, with the refusal framing filled in.
const std::wstring& bridge_shim_source();
// WebView2 runs a document-created script in every frame; the page script is for top-level
// documents only, so it runs only where the window is its own top.
std::wstring top_frame_only(std::string_view script);

}  // namespace orvanta::windows_shell
