// Win32 failures as the core's Error: the code for logic, the message for people, with the
// system's own text and number for the error.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "ports/error.h"

namespace orvanta::windows_shell {

// `what` failed with the thread's last error (or `error` when given).
Error last_error(std::string code, std::string_view what, DWORD error = GetLastError());
// `what` failed with an HRESULT.
Error hresult_error(std::string code, std::string_view what, HRESULT result);

inline std::unexpected<Error> fail_last_error(std::string code, std::string_view what,
                                              DWORD error = GetLastError()) {
  return std::unexpected<Error>(last_error(std::move(code), what, error));
}
inline std::unexpected<Error> fail_hresult(std::string code, std::string_view what,
                                           HRESULT result) {
  return std::unexpected<Error>(hresult_error(std::move(code), what, result));
}

}  // namespace orvanta::windows_shell
