// Holds the wine desktop of the Windows test session open for the whole session (session.sh
// starts it and ends it). Wine's desktop process (explorer.exe /desktop) shuts down soon after
// its last user ends, and a program that starts while it shuts down cannot create a window
// (CreateWindowExW fails without an error code) nor can any program after it in that session.
// Tests that start programs one after another with short gaps between them hit that window
// now and then; with one user always there, the desktop never shuts down.
#include <windows.h>

int main() {
  // Its one window makes the process a user of the desktop.
  HWND window =
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!window) return 1;
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
