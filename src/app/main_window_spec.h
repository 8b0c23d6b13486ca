// The main window as it is created: title, sizes, colour, start page and page script.
#pragma once

#include "platform/window_shell.h"

namespace orvanta {

MainWindowSpec main_window_spec(bool start_hidden);

}  // namespace orvanta
