// The main window as it is created: title, sizes, colour, start page and page script.
#pragma once

#include <string_view>

#include "ports/window_shell.h"

namespace orvanta {

// The loader page on the app's own origin, where the main window starts.
inline constexpr std::string_view loader_page = "index.html";
// The loader opened with this fragment starts in its offline state, with its retry.
inline constexpr std::string_view loader_offline_fragment = "offline";

MainWindowSpec main_window_spec(bool start_hidden);

}  // namespace orvanta
