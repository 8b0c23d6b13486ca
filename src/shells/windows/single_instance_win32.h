// One instance per Windows logon: a named mutex is the lock, and a zero-size window of the
// first instance receives the hand-over of every later start as WM_COPYDATA. The objects'
// names, the window's styles and the message's kinds are fixed, so that any build of the
// program finds any other.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ports/single_instance.h"
#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {

// The names of the single-instance objects of `identifier` (the core's, as the system takes
// them).
struct InstanceNames {
  std::wstring mutex;
  std::wstring window_class;
  std::wstring window_title;
};
InstanceNames instance_names(std::string_view identifier);

class Win32SingleInstance final : public SingleInstance {
 public:
  Win32SingleInstance() = default;
  ~Win32SingleInstance() override;
  Win32SingleInstance(const Win32SingleInstance&) = delete;
  Win32SingleInstance& operator=(const Win32SingleInstance&) = delete;

  // First start: takes the mutex and creates the hand-over window on the calling thread, which
  // must be the loop thread. Later start: sends `mine` to the first instance and answers
  // `second` whether or not that worked.
  Result<Role> acquire(std::string_view identifier, const Handover& mine) override;
  // Hand-overs that arrived before this call are delivered from the loop, after it.
  void listen(std::function<void(Handover)> on_handover) override;
  // Drops the listener; later hand-overs are answered and ignored. The lock is kept until
  // destruction.
  void stop_listening();

 private:
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);
  void on_copy_data(const COPYDATASTRUCT& data);
  void deliver_pending();

  UniqueHandle mutex_;
  UniqueWindow window_;
  std::wstring window_class_;
  std::function<void(Handover)> on_handover_;
  std::vector<Handover> pending_;
};

// The second start's side, on its own: finds the first instance's window (40 looks 25 ms
// apart), lets that process take the foreground and sends the hand-over. Answers whether the
// message was delivered; the caller ends the process either way.
bool send_handover(const InstanceNames& names, const Handover& mine);

}  // namespace orvanta::windows_shell
