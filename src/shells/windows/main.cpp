// Orvanta Studio on Windows: the core's start sequence on the Win32 desktop.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "base/names.h"
#include "build_config.h"
#include "shells/windows/test_hooks.h"
#include "shells/windows/wide_text.h"
#include "shells/windows/win32_handles.h"
#include "shells/windows/desktop_win32.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The whole command line, program path first, as the start sequence expects it.
  std::vector<std::string> args;
  int count = 0;
  if (const orvanta::windows_shell::UniqueLocalMemory<wchar_t*> wide(
          CommandLineToArgvW(GetCommandLineW(), &count));
      wide) {
    for (int i = 0; i < count; ++i) args.push_back(orvanta::windows_shell::to_utf8(wide.get()[i]));
  }
  if constexpr (orvanta::build::test_hooks) {
    orvanta::windows_shell::record_start_for_tests(orvanta::names::identifier, args);
  }
  orvanta::windows_shell::WindowsDesktop desktop;
  return orvanta::run_application(desktop, args);
}
