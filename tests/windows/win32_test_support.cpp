#include "win32_test_support.h"

#include <shellapi.h>

#include <fstream>
#include <sstream>

#include "instance/handover.h"
#include "shells/windows/single_instance_win32.h"
#include "shells/windows/wide_text.h"

namespace orvanta::windows_shell::testing {
namespace {

std::wstring quoted(const std::wstring& arg) {
  // The tests' arguments hold no quotes or trailing backslashes; spaces and empty ones are
  // quoted.
  if (!arg.empty() && arg.find_first_of(L" \t") == std::wstring::npos) return arg;
  return L"\"" + arg + L"\"";
}

// Sends one raw WM_COPYDATA to the first instance's window; answers the reply, or -1.
LRESULT send_raw(const InstanceNames& names, ULONG_PTR kind, std::string_view data) {
  HWND window = FindWindowW(names.window_class.c_str(), names.window_title.c_str());
  if (!window) return -1;
  COPYDATASTRUCT message{};
  message.dwData = kind;
  message.cbData = static_cast<DWORD>(data.size());
  message.lpData = const_cast<char*>(data.data());
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&message), SMTO_NORMAL,
                           10'000, &answer))
    return -1;
  return static_cast<LRESULT>(answer);
}

}  // namespace

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Wakes for any message or after at most 50 ms, so that `done` can watch other processes.
    MsgWaitForMultipleObjects(
        0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left.count(), 50)), QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

std::wstring self_path() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

HANDLE start_self(const std::vector<std::wstring>& args, const std::filesystem::path& working_dir) {
  std::wstring line = quoted(self_path());
  for (const auto& arg : args) line += L" " + quoted(arg);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      working_dir.c_str(), &startup, &process))
    return nullptr;
  CloseHandle(process.hThread);
  return process.hProcess;
}

std::optional<DWORD> exit_code(HANDLE process) {
  if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return code;
}

std::optional<std::string> session_file(const char* name) {
  std::ifstream file(std::filesystem::path(ORVANTA_TEST_SESSION_DIR) / name);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  std::string value = text.str();
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

int run_second_start(int argc, wchar_t** argv) {
  // argv: program, "--second-start", identifier, arguments to hand over...
  if (argc < 3) return 10;
  const std::string identifier = to_utf8(argv[2]);
  // The arguments exactly as a second start of the application has them: the whole command
  // line, program path first.
  int count = 0;
  wchar_t** all = CommandLineToArgvW(GetCommandLineW(), &count);
  Handover mine;
  for (int i = 0; i < count; ++i) mine.args.push_back(to_utf8(all[i]));
  LocalFree(all);
  std::wstring dir(MAX_PATH, L'\0');
  dir.resize(GetCurrentDirectoryW(static_cast<DWORD>(dir.size()), dir.data()));
  mine.working_dir = to_utf8(dir);

  Win32SingleInstance instance;
  auto role = instance.acquire(identifier, mine);
  if (!role || *role != SingleInstance::Role::second) return 11;
  const InstanceNames names = instance_names(identifier);
  if (!FindWindowW(names.window_class.c_str(), names.window_title.c_str()))
    return 0;  // nobody to talk to
  // The older form, and a message of another kind: both answered as handled.
  if (send_raw(names, handover_kind_legacy, std::string("legacy dir|x||y\0after the NUL", 28)) !=
      TRUE)
    return 12;
  if (send_raw(names, 7, "ignored") != TRUE) return 13;
  return 0;
}

}  // namespace orvanta::windows_shell::testing
