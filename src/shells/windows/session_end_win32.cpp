#include "shells/windows/session_end_win32.h"

#include "base/edge.h"
#include "shells/windows/win32_error.h"
#include "shells/windows/window_class.h"

namespace orvanta::windows_shell {
namespace {

constexpr wchar_t session_class_name[] = L"OrvantaStudioSession";

}  // namespace

Result<std::unique_ptr<SessionEndWindow>> SessionEndWindow::create(
    std::function<void()> on_session_end) {
  if (!register_plain_window_class(session_class_name, procedure)) {
    return fail_last_error("session", "RegisterClassExW (session window)");
  }
  std::unique_ptr<SessionEndWindow> self(new SessionEndWindow(std::move(on_session_end)));
  // Top-level (no parent, not HWND_MESSAGE) and without WS_VISIBLE: it is never shown, and no
  // taskbar button or Alt+Tab entry belongs to a window that never is.
  self->window_.reset(CreateWindowExW(WS_EX_TOOLWINDOW, session_class_name, L"", WS_POPUP, 0, 0, 0,
                                      0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
  if (!self->window_) return fail_last_error("session", "CreateWindowExW (session window)");
  SetWindowLongPtrW(self->window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self.get()));
  return self;
}

SessionEndWindow::~SessionEndWindow() {
  if (window_) SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
}

LRESULT CALLBACK SessionEndWindow::procedure(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  auto* self = reinterpret_cast<SessionEndWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_QUERYENDSESSION:
      // The application keeps nothing the user would lose by ending now: it never holds the
      // session back, and saves its state once the session does end.
      return TRUE;
    case WM_ENDSESSION:
      // wparam FALSE: another program held the session back, and it goes on.
      if (self && wparam) at_edge("end of session", self->on_session_end_);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace orvanta::windows_shell
