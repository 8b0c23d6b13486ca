// Dialogs as task dialogs (TaskDialogIndirect), each on a thread of its own and owned by no
// window, so that a question shows while the main window is hidden in the tray and the loop
// thread never waits for the user.
//
// The answer reaches the loop thread through `post`, the window shell's way of running a task
// there; it is called from the dialogs' threads and must stay callable until the destructor
// returns. A dialog that fails to appear after ask() returned gets no answer.
//
// Task dialogs need version 6 of the common controls: the program's manifest asks for it. The
// function is looked up at run time, so that a program without that manifest reports an error
// from ask() instead of failing to start.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "ports/dialogs.h"
#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {

class TaskDialogs final : public Dialogs {
 public:
  using Post = std::function<void(std::function<void()> task)>;
  explicit TaskDialogs(Post post);
  // Called on the loop thread: closes the dialogs still open without answering them, drops
  // answers posted but not yet run, and waits for every dialog thread to end.
  ~TaskDialogs() override;
  TaskDialogs(const TaskDialogs&) = delete;
  TaskDialogs& operator=(const TaskDialogs&) = delete;

  Status ask(const Question& question, std::function<void(bool accepted)> on_answer) override;

 private:
  // One question. The loop thread owns it; its dialog thread touches `window` and `answer`
  // only under the state's mutex, and signals `ended` as its very last step.
  struct Open {
    std::function<void(bool)> on_answer;  // run and destroyed on the loop thread only
    HWND window = nullptr;                // while the dialog is on screen
    std::optional<bool> answer;           // empty when the dialog could not be shown
    bool delivered = false;               // the loop thread has taken the answer
    windows_shell::UniqueHandle ended;    // a manual-reset event
    std::thread thread;
  };
  // What the dialog threads and the posted answers share; outlives this object while an
  // answer is still queued on the loop.
  struct State {
    std::mutex mutex;
    bool closing = false;
    Post post;
  };
  struct DialogRun;
  using TaskDialogFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

  static void run_dialog(const std::shared_ptr<State>& state, Open& open, DialogRun run);
  static HRESULT CALLBACK on_dialog_event(HWND window, UINT event, WPARAM, LPARAM, LONG_PTR data);
  void reap_ended();

  windows_shell::UniqueModule common_controls_;
  TaskDialogFunction task_dialog_ = nullptr;
  std::shared_ptr<State> state_;
  std::list<Open> open_;  // stable addresses: a dialog thread holds its element
};

}  // namespace orvanta::windows_shell
