#include "shells/windows/window_shell_win32.h"

#include "base/app_origin.h"
#include "base/edge.h"
#include "base/log.h"
#include "base/names.h"
#include "shells/windows/win32_error.h"
#include "shells/windows/window_class.h"
#include "shells/windows/window_resources.h"

namespace orvanta::windows_shell {
namespace {

constexpr wchar_t loop_class_name[] = L"OrvantaStudioLoop";
constexpr UINT run_posted_message = WM_APP + 1;
constexpr UINT end_loop_message = WM_APP + 2;
constexpr UINT free_closed_message = WM_APP + 3;

}  // namespace

Win32WindowShell::Win32WindowShell(WebView2Runtime runtime, std::filesystem::path browsing_data)
    : runtime_(std::move(runtime)), browsing_data_(std::move(browsing_data)) {}

Result<std::unique_ptr<Win32WindowShell>> Win32WindowShell::create(
    WebView2Runtime runtime, std::filesystem::path browsing_data) {
  if (!register_plain_window_class(loop_class_name, loop_procedure)) {
    return fail_last_error("shell", "RegisterClassExW (loop window)");
  }
  std::unique_ptr<Win32WindowShell> shell(
      new Win32WindowShell(std::move(runtime), std::move(browsing_data)));
  shell->loop_window_.reset(CreateWindowExW(0, loop_class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                            nullptr, GetModuleHandleW(nullptr), nullptr));
  if (!shell->loop_window_) return fail_last_error("shell", "CreateWindowExW (loop window)");
  SetWindowLongPtrW(shell->loop_window_.get(), GWLP_USERDATA,
                    reinterpret_cast<LONG_PTR>(shell.get()));
  auto session_window = SessionEndWindow::create([raw = shell.get()] { raw->on_session_end(); });
  if (!session_window) return std::unexpected(session_window.error());
  shell->session_window_ = std::move(*session_window);
  // The default icon of every window and the tray's picture; a program without one still runs.
  if (auto icon = load_window_icon()) shell->icon_ = std::move(*icon);
  return shell;
}

Win32WindowShell::~Win32WindowShell() {
  detach();
  {
    std::lock_guard lock(posted_lock_);
    accepting_posts_ = false;
    posted_.clear();
  }
  if (loop_window_) SetWindowLongPtrW(loop_window_.get(), GWLP_USERDATA, 0);
}

void Win32WindowShell::attach(AppEvents& events) { events_ = &events; }

void Win32WindowShell::detach() {
  events_ = nullptr;
  {
    std::lock_guard lock(posted_lock_);
    posted_.clear();
  }
  tray_.reset();
  // Destroying a window reports back through on_window_destroyed, which moves it to closed_.
  auto windows = std::move(windows_);
  windows_.clear();
  windows.clear();
  closed_.clear();
}

Window* Win32WindowShell::find_window(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

Result<Window*> Win32WindowShell::create_main_window(const MainWindowSpec& spec) {
  auto window = WebView2Window::create(*this, spec, app_page_url(spec.start_page));
  if (!window) return std::unexpected(window.error());
  Window* raw = window->get();
  windows_[spec.label] = std::move(*window);
  return raw;
}

Status Win32WindowShell::adopt_popup(PopupRequest request) {
  std::string label = std::string(names::popup_window_prefix) + std::to_string(++popup_counter_);
  auto window = WebView2Window::create_popup(*this, label, std::move(request));
  if (!window) return std::unexpected(window.error());
  windows_[label] = std::move(*window);
  return {};
}

Result<Tray*> Win32WindowShell::create_tray(const TraySpec& spec) {
  auto tray =
      Win32TrayIcon::create(spec, Win32TrayIcon::Callbacks{[this](std::string_view item) {
                                                             if (events_)
                                                               events_->on_tray_menu(item);
                                                           },
                                                           [this](const TrayEvent& event) {
                                                             if (events_)
                                                               events_->on_tray_event(event);
                                                           }});
  if (!tray) return std::unexpected(tray.error());
  tray_ = std::move(*tray);
  return tray_.get();
}

Tray* Win32WindowShell::find_tray(std::string_view id) {
  return tray_ && tray_->id() == id ? tray_.get() : nullptr;
}

void Win32WindowShell::exit(int code) {
  // Through the loop window, so that the loop ends whichever thread asks.
  PostMessageW(loop_window_.get(), end_loop_message, static_cast<WPARAM>(code), 0);
}

void Win32WindowShell::post(std::function<void()> task) {
  std::optional<Error> failed;
  {
    std::lock_guard lock(posted_lock_);
    if (!accepting_posts_) return;
    posted_.push_back(std::move(task));
    // One wake-up per batch: while one is in the loop's queue, a task joins the batch it takes.
    // A wake-up that cannot be posted (the thread's queue is full) leaves none outstanding, so
    // the next post tries again; until then the tasks wait in posted_, or are freed with the
    // shell.
    if (wake_outstanding_) return;
    if (post_message_(loop_window_.get(), run_posted_message, 0, 0)) {
      wake_outstanding_ = true;
    } else {
      failed = last_error("loop", "PostMessageW (waking the loop for a posted task)");
    }
  }
  // Outside the lock: the log may take its own.
  if (failed) log_failure("shell", "posting a task to the loop", *failed);
}

void Win32WindowShell::run_posted() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(posted_lock_);
    batch.swap(posted_);
    wake_outstanding_ = false;
  }
  for (auto& task : batch) {
    // A task that comes due after the application detached is dropped unrun.
    if (events_) at_edge("posted task", task);
  }
}

void Win32WindowShell::end_loop(int code) {
  if (ending_) return;
  ending_ = true;
  exit_code_ = code;
  PostQuitMessage(code);
}

LRESULT CALLBACK Win32WindowShell::loop_procedure(HWND window, UINT message, WPARAM wparam,
                                                  LPARAM lparam) {
  auto* self = reinterpret_cast<Win32WindowShell*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case run_posted_message:
      self->run_posted();
      return 0;
    case end_loop_message:
      self->end_loop(static_cast<int>(wparam));
      return 0;
    case free_closed_message:
      self->closed_.clear();
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

void Win32WindowShell::on_window_destroyed(WebView2Window* window) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->second.get() == window) {
      // Still inside the window's own procedure: free the object once it has returned.
      closed_.push_back(std::move(it->second));
      windows_.erase(it);
      PostMessageW(loop_window_.get(), free_closed_message, 0, 0);
      break;
    }
  }
  if (windows_.empty() && events_)
    at_edge("last window", [this] { events_->on_last_window_closed(); });
}

int Win32WindowShell::run() {
  MSG message{};
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  finish();
  return exit_code_;
}

void Win32WindowShell::on_session_end() {
  if (!events_) return;
  // The session's end quits as on every other system: the core's quit, which asks for the
  // loop's end.
  at_edge("end of session", [this] { events_->on_end_requested(); });
  // Windows may end the process as soon as WM_ENDSESSION returns, long before the loop gets to
  // that end: the exit work (saving the window's place and the state) runs now, and the loop
  // ends without running it again.
  finish();
}

void Win32WindowShell::finish() {
  if (finished_) return;
  finished_ = true;
  if (events_) at_edge("exit", [this] { events_->on_exit(); });
}

}  // namespace orvanta::windows_shell
