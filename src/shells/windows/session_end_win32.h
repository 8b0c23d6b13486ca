// The end of the Windows session (log-off, shut-down, restart) as the system announces it:
// WM_QUERYENDSESSION, then WM_ENDSESSION, sent to every top-level window. The loop's window is
// message-only and gets no broadcast, so the announcement comes to a top-level window of its
// own that is never shown.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "ports/error.h"
#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {

class SessionEndWindow {
 public:
  // `on_session_end` runs inside WM_ENDSESSION when the session does end. The system may end
  // the process at any time once that message returns, so whatever must be saved is saved
  // before `on_session_end` returns.
  static Result<std::unique_ptr<SessionEndWindow>> create(std::function<void()> on_session_end);
  ~SessionEndWindow();
  SessionEndWindow(const SessionEndWindow&) = delete;
  SessionEndWindow& operator=(const SessionEndWindow&) = delete;

 private:
  explicit SessionEndWindow(std::function<void()> on_session_end)
      : on_session_end_(std::move(on_session_end)) {}
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  std::function<void()> on_session_end_;
  UniqueWindow window_;
};

}  // namespace orvanta::windows_shell
