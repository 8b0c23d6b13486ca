// The main window's fixed look and `show_main_window`.
#pragma once

#include <string>
#include <string_view>

#include "platform/window_shell.h"

namespace orvanta {

inline constexpr std::string_view main_window_label = "main";

// The main window as it is created: title, sizes, colour, start page and page script.
MainWindowSpec main_window_spec(bool start_hidden);

// Un-minimises, shows and focuses the window labelled "main". Each step is tried even when an
// earlier one failed; failures are ignored. Does nothing when there is no such window.
void show_main_window(WindowShell& shell);

}  // namespace orvanta
