// The main window as it is created: title, sizes, colour, start page and page script.
#pragma once

#include <string_view>

#include "ports/window_shell.h"

namespace orvanta {

// The loader page on the app's own origin, where the main window starts.
inline constexpr std::string_view loader_page = "index.html";
// The loader opened with this fragment shows the engine's offline state: the page kept bringing
// the engine down, so the loader waits for a person's retry and tries nothing on its own.
inline constexpr std::string_view loader_crashed_fragment = "crashed";

MainWindowSpec main_window_spec(bool start_hidden);

}  // namespace orvanta
