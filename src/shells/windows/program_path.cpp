/*
 * Asks the system for the running executable's path and derives its folder from that, passing a
 * failure on unchanged.
 */
#include "shells/windows/program_path.h"

#include <windows.h>

#include <string>

#include "shells/windows/win32_error.h"

namespace orvanta::windows_shell {

Result<std::filesystem::path> program_file() {
  // Long paths are allowed by the manifest, so the buffer grows until the name fits.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return fail_last_error("program-path", "GetModuleFileNameW");
    // A name that was cut short is reported with the full buffer size, so only a smaller length
    // proves it whole. The buffer doubles from 260 characters up to 33280 before giving up.
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= 32768) return fail("program-path", "the program's path is too long");
    buffer.resize(buffer.size() * 2);
  }
}

Result<std::filesystem::path> program_folder() {
  auto file = program_file();
  if (!file) return std::unexpected(file.error());
  return file->parent_path();
}

}  // namespace orvanta::windows_shell
