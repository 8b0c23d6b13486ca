/*
 * Lets a test pause a start on named events, and adds the arguments of a start to a journal; the
 * two functions share no state.
 */
#include "shells/windows/test_hooks.h"

#include <windows.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "shells/windows/folders_known.h"

#include "shells/windows/wide_text.h"
#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {

void hold_start_for_tests(std::string_view identifier) {
  const std::wstring base = L"Local\\" + to_wide(identifier);
  UniqueHandle hold(OpenEventW(SYNCHRONIZE, FALSE, (base + L"-test-hold").c_str()));
  if (!hold) return;
  if (UniqueHandle holding(
          OpenEventW(EVENT_MODIFY_STATE, FALSE, (base + L"-test-holding").c_str()));
      holding) {
    SetEvent(holding.get());
  }
  HANDLE waited = hold.get();
  // Sent messages (a second start's WM_COPYDATA) are delivered while the thread waits here.
  while (MsgWaitForMultipleObjects(1, &waited, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    // With one handle waited for, WAIT_OBJECT_0 + 1 means messages. The queue is emptied before
    // the next wait, which wakes only for new input. The hold event or a failed wait ends the
    // loop.
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
}

void record_start_for_tests(std::string_view identifier, const std::vector<std::string>& args) {
  auto folder = KnownFolders(std::string(identifier)).data_dir();
  if (!folder) return;
  std::error_code ignored;
  std::filesystem::create_directories(*folder, ignored);
  std::ofstream journal(*folder / "test-starts.jsonl", std::ios::app | std::ios::binary);
  // Invalid UTF-8 is replaced, where dump would otherwise throw. Indent -1 keeps one line:
  // arguments a and b c become ["a","b c"].
  journal << nlohmann::json(args).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
          << '\n';
}

}  // namespace orvanta::windows_shell
