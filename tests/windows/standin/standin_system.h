// What the stand-in does as the system rather than as the runtime: the end of the session, a
// menu item chosen, a question's button clicked, the user's hand on a window's frame. The
// system sends these to the program's windows; the tests have no other way to reach them.
#pragma once

#include <windows.h>

#include "standin.h"

namespace standin {

// The end of the session as Windows announces it to a process (see standin_system.cpp);
// `end_process` ends the process at once afterwards, as Windows may.
void end_session(bool end_process);
// {"window_class", "item"}: the item chosen in the menu of the window of that class.
void choose_menu_item(const Json& command);
// {"title", "button"}: the button clicked in the question of that title.
void answer_question(const Json& command);
// {"show": "maximize"} and/or {"frame": [left, top, right, bottom]}: as the user places `window`.
void place(HWND window, const Json& command);
// {"x", "y"}: as the user drags `window`, its size kept.
void drag(HWND window, const Json& command);

}  // namespace standin
