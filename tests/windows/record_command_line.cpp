// Stands in for an installer in the installer tests: writes the command line it was started
// with, its own path and its working folder (UTF-16, one per line) to the file named by
// ORVANTA_RECORD_TO, whole or not at all: the test waits for that file to appear.
#include <windows.h>

#include <string>

int main() {
  wchar_t target[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"ORVANTA_RECORD_TO", target, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 2;
  std::wstring self(32768, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  std::wstring folder(32768, L'\0');
  folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  const std::wstring record = std::wstring(GetCommandLineW()) + L"\n" + self + L"\n" + folder;

  const std::wstring part = std::wstring(target) + L".part";
  HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, record.data(),
                            static_cast<DWORD>(record.size() * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(file);
  if (!ok || !MoveFileExW(part.c_str(), target, MOVEFILE_REPLACE_EXISTING)) return 4;
  return 0;
}
