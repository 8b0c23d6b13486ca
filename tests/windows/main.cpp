// The Win32 adapter tests. The same program also plays the second start of the hand-over
// tests: started with "--second-start" it hands over to the first instance and exits.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "win32_test_support.h"

int main(int argc, char** argv) {
  int wide_count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wide_count);
  if (wide && wide_count >= 2 && std::wstring_view(wide[1]) == L"--second-start") {
    const int code = orvanta::windows_shell::testing::run_second_start(wide_count, wide);
    LocalFree(wide);
    return code;
  }
  LocalFree(wide);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  CoUninitialize();
  return result;
}
