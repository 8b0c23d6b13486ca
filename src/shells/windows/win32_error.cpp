#include "shells/windows/win32_error.h"

#include <cstdio>

#include "shells/windows/wide_text.h"
#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {
namespace {

std::string system_text(DWORD error) {
  UniqueLocalMemory<wchar_t> buffer;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the "buffer" argument is where the allocation goes.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
  std::string text;
  if (length > 0 && buffer) text = to_utf8(std::wstring_view(buffer.get(), length));
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return text;
}

std::string hex(unsigned long value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08lX", value);
  return buffer;
}

}  // namespace

// Some calls fail without setting the thread's last error, and a call can answer success
// without its result: the system's text for 0 is "The operation completed successfully", which
// would make the line say the opposite of what happened.
constexpr std::string_view no_code = " failed (the system gave no error code)";

Error last_error(std::string code, std::string_view what, DWORD error) {
  std::string message(what);
  if (error == ERROR_SUCCESS) return Error{std::move(code), message += no_code};
  message += " failed (error " + std::to_string(error);
  if (auto text = system_text(error); !text.empty()) message += ": " + text;
  message += ")";
  return Error{std::move(code), std::move(message)};
}

Error hresult_error(std::string code, std::string_view what, HRESULT result) {
  std::string message(what);
  if (result == S_OK) return Error{std::move(code), message += no_code};
  message += " failed (" + hex(static_cast<unsigned long>(result));
  if (auto text = system_text(static_cast<DWORD>(result)); !text.empty()) message += ": " + text;
  message += ")";
  return Error{std::move(code), std::move(message)};
}

}  // namespace orvanta::windows_shell
