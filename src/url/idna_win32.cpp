// Domain to ASCII through the system's IdnToAscii (UTS #46 mapping since Windows 8). The
// parser hands over one label at a time.
#include <windows.h>

#include <string>

#include "url/idna.h"

namespace orvanta::url {
namespace {

std::wstring widen(std::string_view text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                       static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      out.data(), size);
  return out;
}

// One of IdnToAscii and IdnToUnicode on `input`; empty on failure.
using IdnCall = int(WINAPI*)(DWORD, LPCWSTR, int, LPWSTR, int);
std::wstring convert(IdnCall call, DWORD flags, const std::wstring& input) {
  const int length = static_cast<int>(input.size());
  const int size = call(flags, input.data(), length, nullptr, 0);
  if (size <= 0) return {};
  std::wstring output(static_cast<std::size_t>(size), L'\0');
  if (call(flags, input.data(), length, output.data(), size) != size) return {};
  return output;
}

std::wstring lower_ascii(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c | 0x20);
  }
  return text;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
  if (domain.empty()) return std::string();
  // An embedded NUL is forbidden in a domain; the system call would stop at it.
  if (domain.find('\0') != std::string_view::npos) return std::nullopt;
  const std::wstring input = widen(domain);
  if (input.empty()) return std::nullopt;  // not UTF-8
  const DWORD flags = be_strict ? IDN_USE_STD3_ASCII_RULES : 0;
  const std::wstring output = lower_ascii(convert(IdnToAscii, flags, input));
  if (output.empty()) return std::nullopt;
  // IdnToAscii passes a Punycode label through without looking inside it, while UTS #46 wants
  // it decoded and checked like any other label: it must decode, and the decoded label must
  // convert back to the very same Punycode.
  if (output.starts_with(L"xn--")) {
    const std::wstring decoded = convert(IdnToUnicode, flags, output);
    if (decoded.empty() || lower_ascii(convert(IdnToAscii, flags, decoded)) != output)
      return std::nullopt;
  }
  // The answer is ASCII by definition; anything else means the call did not do its job.
  std::string result;
  result.reserve(output.size());
  for (wchar_t c : output) {
    if (c == L'\0' || c >= 0x80) return std::nullopt;
    result += static_cast<char>(c);
  }
  return result;
}

}  // namespace orvanta::url
