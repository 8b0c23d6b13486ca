// The program itself under wine, where no WebView2 runtime exists: its start fails clearly
// before any window, and a second start hands over to a first one that is still starting.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "shells/windows/program_path.h"
#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {
namespace {

constexpr DWORD guard_ms =
    60'000;  // only so that a hung program fails the test instead of holding it
// The error output is in text mode, as every Windows program's: the line ends in CR LF.
const std::string runtime_failure =
    "failed to start Orvanta Studio: the Microsoft Edge WebView2 Runtime is not installed\r\n";

// A started program with its error output collected on a thread of its own.
struct Started {
  UniqueHandle process;
  std::string errors;
  std::thread reader;
  ~Started() {
    if (process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT)
      TerminateProcess(process.get(), 99);
    if (reader.joinable()) reader.join();
  }
  // Waits for the end; the exit code, or nothing when the guard ran out.
  std::optional<DWORD> finish() {
    if (WaitForSingleObject(process.get(), guard_ms) != WAIT_OBJECT_0) return std::nullopt;
    if (reader.joinable()) reader.join();
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return code;
  }
};

std::unique_ptr<Started> start_program(const std::wstring& arguments) {
  auto folder = program_folder();
  if (!folder) return nullptr;
  const std::wstring program = (*folder / L"orvanta-studio.exe").native();
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return nullptr;
  UniqueHandle reading(read_end), writing(write_end);
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  std::wstring line = L"\"" + program + L"\" " + arguments;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &info)) {
    return nullptr;
  }
  CloseHandle(info.hThread);
  writing.reset();  // the child holds the only write end: the pipe ends with the child
  auto started = std::make_unique<Started>();
  started->process.reset(info.hProcess);
  // The pipe's end is not a sign that the program ended: a process wine starts meanwhile may
  // inherit the write end and hold it open for as long as it lives. So the reader reads what
  // is there and stops once the program has ended and the pipe holds nothing more; whatever
  // the program wrote is in the pipe by the time it has ended.
  started->reader = std::thread([pipe = std::move(reading), process = started->process.get(),
                                 out = &started->errors]() mutable {
    char buffer[512];
    while (true) {
      const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
      DWORD available = 0;
      if (!PeekNamedPipe(pipe.get(), nullptr, 0, nullptr, &available, nullptr)) return;  // closed
      if (available == 0) {
        if (ended) return;
        Sleep(10);
        continue;
      }
      DWORD got = 0;
      if (!ReadFile(pipe.get(), buffer, sizeof buffer, &got, nullptr) || got == 0) return;
      out->append(buffer, got);
    }
  });
  return started;
}

// Any top-level window of the program's kinds, of any process: the main window's class or its
// title.
bool program_window_exists() {
  return FindWindowW(L"OrvantaStudioWindow", nullptr) != nullptr ||
         FindWindowW(nullptr, L"Orvanta Studio") != nullptr;
}

// Named events of the test-build start hold.
UniqueHandle make_event(const wchar_t* suffix) {
  const std::wstring name = std::wstring(L"Local\\art.velkaro.studio-test-") + suffix;
  return UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
}

TEST(Program, WithoutTheWebViewRuntimeExits101NamingItBeforeAnyWindow) {
  ASSERT_FALSE(program_window_exists());
  for (const std::wstring arguments : {L"", L"--hidden"}) {
    auto program = start_program(arguments);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->finish(), std::optional<DWORD>(101));
    EXPECT_EQ(program->errors, runtime_failure);
    EXPECT_FALSE(program_window_exists());
  }
}

TEST(Program, ASecondStartHandsOverToAFirstStillStartingAndExits0) {
  UniqueHandle hold = make_event(L"hold");
  UniqueHandle holding = make_event(L"holding");
  ASSERT_TRUE(hold && holding);

  auto first = start_program(L"");
  ASSERT_TRUE(first);
  HANDLE first_signals[] = {holding.get(), first->process.get()};
  ASSERT_EQ(WaitForMultipleObjects(2, first_signals, FALSE, guard_ms), WAIT_OBJECT_0)
      << "the first start ended or never reached its hold: " << first->errors;

  auto second = start_program(L"orvantastudio://auth?code=from-the-second-start");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->finish(), std::optional<DWORD>(0));
  EXPECT_EQ(second->errors, "");
  // The first was still starting when the second had already handed over and gone.
  EXPECT_EQ(WaitForSingleObject(first->process.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

  SetEvent(hold.get());
  EXPECT_EQ(first->finish(), std::optional<DWORD>(101));
  EXPECT_EQ(first->errors, runtime_failure);
}

}  // namespace
}  // namespace orvanta::windows_shell
