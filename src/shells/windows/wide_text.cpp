#include "shells/windows/wide_text.h"

#include <windows.h>

#include "base/text.h"
#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {

// The core's codec in both directions, with its repair rule; wchar_t is a UTF-16 unit here.

std::wstring to_wide(std::string_view utf8) {
  const std::u16string units = utf8_to_utf16(utf8);
  return {units.begin(), units.end()};
}

std::string to_utf8(std::wstring_view utf16) {
  return utf16_to_utf8(std::u16string(utf16.begin(), utf16.end()));
}

std::string take_co_task_string(wchar_t* text) {
  const UniqueCoTaskString owned(text);
  return owned ? to_utf8(owned.get()) : std::string();
}

}  // namespace orvanta::windows_shell
