/*
 * Decides by a named mutex whether this process is the first instance, and carries a later start's
 * hand-over to the first one's window. On a first start acquire builds that window; messages then
 * pass through window_procedure and on_message, and a decoded hand-over goes to the listener or
 * waits in pending_. A later start goes through send_handover instead. Nothing locks on_handover_
 * or pending_, so listen and stop_listening belong on the thread that called acquire.
 */
#include "shells/windows/single_instance_win32.h"

#include <limits>

#include "base/edge.h"
#include "instance/handover.h"
#include "instance/instance_names.h"
#include "shells/windows/wide_text.h"
#include "shells/windows/win32_error.h"

namespace orvanta::windows_shell {
namespace {

// Posted to the hand-over window by listen(): hand-overs that came before it go out from the
// loop, not from inside listen().
constexpr UINT deliver_pending_message = WM_APP + 1;

HINSTANCE this_module() { return GetModuleHandleW(nullptr); }

}  // namespace

InstanceNames instance_names(std::string_view identifier) {
  // Without the orvanta:: qualifier the name would find this function itself.
  const auto names = orvanta::instance_names(identifier);
  return {to_wide(names.lock), to_wide(names.window_class), to_wide(names.window_title)};
}

// The window goes before its class, because a class with live windows cannot be unregistered.
// ReleaseMutex works only on the thread that owns the mutex, the one that called acquire.
Win32SingleInstance::~Win32SingleInstance() {
  stop_listening();
  window_.reset();
  if (!window_class_.empty()) UnregisterClassW(window_class_.c_str(), this_module());
  if (mutex_) ReleaseMutex(mutex_.get());
}

Result<SingleInstance::Role> Win32SingleInstance::acquire(std::string_view identifier,
                                                          const Handover& mine) {
  const InstanceNames names = instance_names(identifier);
  UniqueHandle mutex(CreateMutexW(nullptr, TRUE, names.mutex.c_str()));
  // CreateMutexW returns a valid handle even when the mutex already exists, so only the last
  // error, read before another call can overwrite it, tells a first start from a later one.
  const DWORD created = GetLastError();
  if (!mutex) return fail_last_error("single-instance", "CreateMutexW");
  if (created == ERROR_ALREADY_EXISTS) {
    send_handover(names, mine);
    return Role::second;
  }

  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = this_module();
  window_class.lpszClassName = names.window_class.c_str();
  if (!RegisterClassExW(&window_class))
    return fail_last_error("single-instance", "RegisterClassExW");
  window_class_ = names.window_class;
  // Zero size, never activated, invisible to clicks and to the task bar: it only receives.
  window_.reset(
      CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT,
                      names.window_class.c_str(), names.window_title.c_str(), WS_POPUP | WS_VISIBLE,
                      0, 0, 0, 0, nullptr, nullptr, this_module(), this));
  if (!window_) return fail_last_error("single-instance", "CreateWindowExW (hand-over window)");
  // The member takes the mutex only once the window exists; on the error returns above the local
  // handle goes away, so a failed start does not keep the lock.
  mutex_ = std::move(mutex);
  return Role::first;
}

void Win32SingleInstance::listen(std::function<void(Handover)> on_handover) {
  on_handover_ = std::move(on_handover);
  if (!pending_.empty() && window_) PostMessageW(window_.get(), deliver_pending_message, 0, 0);
}

void Win32SingleInstance::stop_listening() {
  on_handover_ = nullptr;
  pending_.clear();
}

LRESULT CALLBACK Win32SingleInstance::window_procedure(HWND window, UINT message, WPARAM wparam,
                                                       LPARAM lparam) {
  // WM_NCCREATE carries the `this` given to CreateWindowExW. Messages that come before it find no
  // object and get the default handling.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32SingleInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self && (message == WM_COPYDATA || message == deliver_pending_message)) {
    LRESULT result = 0;
    at_edge("hand-over window", [&] { result = self->on_message(message, wparam, lparam); });
    // Every WM_COPYDATA is answered as handled, whatever became of it.
    return message == WM_COPYDATA ? handover_answer : result;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32SingleInstance::on_message(UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_COPYDATA) {
    if (const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam)) on_copy_data(*data);
    return handover_answer;
  }
  deliver_pending();
  return 0;
}

void Win32SingleInstance::on_copy_data(const COPYDATASTRUCT& data) {
  // dwData is pointer-sized: on 64-bit Windows an unchecked cast would turn 4294967297 into kind
  // 1.
  if (data.dwData > std::numeric_limits<std::uint32_t>::max()) return;
  const std::string_view bytes(static_cast<const char*>(data.lpData),
                               data.lpData ? data.cbData : 0);
  auto handover = decode_handover(static_cast<std::uint32_t>(data.dwData), bytes);
  if (!handover) return;  // another kind of message: answered, otherwise ignored
  // A non-empty queue keeps the order of arrival: if A waits and B comes after listen but before
  // the posted message, B queues behind A.
  if (on_handover_ && pending_.empty()) {
    on_handover_(std::move(*handover));
  } else {
    pending_.push_back(std::move(*handover));
  }
}

void Win32SingleInstance::deliver_pending() {
  while (on_handover_ && !pending_.empty()) {
    // The entry leaves the queue before the callback runs, so a hand-over that arrives during the
    // callback can be appended without disturbing it.
    Handover next = std::move(pending_.front());
    pending_.erase(pending_.begin());
    on_handover_(std::move(next));
  }
}

bool send_handover(const InstanceNames& names, const Handover& mine) {
  HWND window = nullptr;
  for (int look = 0; look < handover_looks; ++look) {
    // The first instance takes the mutex before it creates its window, so an early look may find
    // nothing. Forty looks with 39 pauses of 25 ms wait about 975 ms.
    if (look > 0) Sleep(static_cast<DWORD>(handover_look_interval.count()));
    window = FindWindowW(names.window_class.c_str(), names.window_title.c_str());
    if (window) break;
  }
  if (!window) return false;
  DWORD process = 0;
  // This comes before the message, since the first instance may want to raise its window while
  // still handling it.
  if (GetWindowThreadProcessId(window, &process) && process) AllowSetForegroundWindow(process);

  const std::string data = encode_handover(mine);
  COPYDATASTRUCT message{};
  message.dwData = handover_kind;
  message.cbData = static_cast<DWORD>(data.size());
  message.lpData = const_cast<char*>(data.data());
  DWORD_PTR answer = 0;
  // The call blocks until the receiver answers or the time runs out, which keeps `data` alive
  // while it is read. Zero means failure or timeout; the answer's value is not examined.
  return SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&message),
                             SMTO_NORMAL, static_cast<UINT>(handover_reply_timeout.count()),
                             &answer) != 0;
}

}  // namespace orvanta::windows_shell
