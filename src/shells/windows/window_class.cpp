/*
 * Registers a window class with only a procedure, module and name set, so it has no icon, cursor
 * or background brush of its own.
 */
#include "shells/windows/window_class.h"

namespace orvanta::windows_shell {

bool register_plain_window_class(const wchar_t* name, WNDPROC procedure) {
  WNDCLASSEXW description{};
  description.cbSize = sizeof description;
  description.lpfnWndProc = procedure;
  description.hInstance = GetModuleHandleW(nullptr);
  description.lpszClassName = name;
  return RegisterClassExW(&description) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace orvanta::windows_shell
