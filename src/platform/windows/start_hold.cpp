/*
 * Blocks the calling thread on a named event while still dispatching that thread's window
 * messages, and returns at once when the event cannot be opened.
 */
#include "platform/windows/start_hold.h"

#include <windows.h>

#include <string>

#include "platform/windows/wide_text.h"
#include "platform/windows/win32_handles.h"

namespace orvanta::windows_shell {

void hold_start_for_tests(std::string_view identifier) {
  const std::wstring base = L"Local\\" + to_wide(identifier);
  UniqueHandle hold(OpenEventW(SYNCHRONIZE, FALSE, (base + L"-test-hold").c_str()));
  if (!hold) return;
  if (UniqueHandle holding(OpenEventW(EVENT_MODIFY_STATE, FALSE, (base + L"-test-holding").c_str())); holding) {
    SetEvent(holding.get());
  }
  // WAIT_OBJECT_0 + 1 means messages are queued; the event itself gives WAIT_OBJECT_0, and that or
  // a failed wait ends the loop.
  HANDLE waited = hold.get();
  // Sent messages (a second start's WM_COPYDATA) are delivered while the thread waits here.
  while (MsgWaitForMultipleObjects(1, &waited, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
}

}  // namespace orvanta::windows_shell
