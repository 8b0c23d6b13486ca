// What the Win32 adapter tests share: a message pump that waits for a condition, starting this
// test program again as another process, and the test session's files.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::windows_shell::testing {

// Pumps this thread's messages until `done` answers true or `limit` passes; answers `done`.
bool pump_until(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(30));

// Starts this program with `args` in `working_dir`; the process handle, or null.
HANDLE start_self(const std::vector<std::wstring>& args, const std::filesystem::path& working_dir);
// The exit code of a finished process, or nothing while it runs.
std::optional<DWORD> exit_code(HANDLE process);

// This program's own path, as the system reports it.
std::wstring self_path();

// A file of the test session (tests/windows/session.sh), or nothing outside a session.
std::optional<std::string> session_file(const char* name);

// The role a child started by start_self() plays; answers its exit code. Called by main()
// when the first argument is "--second-start".
int run_second_start(int argc, wchar_t** argv);

}  // namespace orvanta::windows_shell::testing
