// UTF-8 (the core's text) to UTF-16 (the Win32 API's) and back. Neither direction fails:
// ill-formed input (an unpaired surrogate from the system, a broken byte sequence from
// anywhere) becomes U+FFFD, so every text still arrives somewhere readable.
#pragma once

#include <string>
#include <string_view>

namespace orvanta::windows_shell {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view utf16);
// A string the system allocated with CoTaskMemAlloc (WebView2 hands out every string so), as
// UTF-8; the system's copy is freed. Null is the empty string.
std::string take_co_task_string(wchar_t* text);

// Copies `text` into a fixed Win32 text field with its terminating NUL, cut to fit without
// splitting a surrogate pair.
template <std::size_t N>
void copy_to_field(wchar_t (&field)[N], std::wstring_view text) {
  std::size_t length = text.size() < N ? text.size() : N - 1;
  if (length > 0 && length < text.size() && text[length - 1] >= 0xD800 &&
      text[length - 1] <= 0xDBFF)
    --length;
  text.copy(field, length);
  field[length] = L'\0';
}

}  // namespace orvanta::windows_shell
