// The one way a Win32 callback (window procedure, thread entry) enters the application:
// nothing may unwind into system code. The application writes no log, so what is caught goes
// to the debugger's output only (DebugView or a debugger shows it).
#pragma once

#include <windows.h>

#include <exception>
#include <string>
#include <utility>

namespace orvanta::windows_shell {

template <class Fn>
void at_edge(const char* where, Fn&& fn) noexcept {
  try {
    std::forward<Fn>(fn)();
  } catch (const std::exception& e) {
    OutputDebugStringA((std::string(where) + ": " + e.what() + "\n").c_str());
  } catch (...) {
    OutputDebugStringA((std::string(where) + ": unknown exception\n").c_str());
  }
}

}  // namespace orvanta::windows_shell
