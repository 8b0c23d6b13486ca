// The program's own window classes for windows that are never drawn: the loop's message-only
// window, the hidden window that hears the session's end, the tray icon's window.
#pragma once

#include <windows.h>

namespace orvanta::windows_shell {

// Registers the class `name` with `procedure` in this program; a class registered before (by
// an earlier window of the same kind) counts as registered. False with the system's error as
// the last error otherwise.
bool register_plain_window_class(const wchar_t* name, WNDPROC procedure);

}  // namespace orvanta::windows_shell
