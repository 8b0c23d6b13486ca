#include "shells/windows/dialogs_taskdialog.h"

#include <commctrl.h>

#include <string>
#include <system_error>

#include "base/edge.h"
#include "base/text_direction.h"
#include "shells/windows/wide_text.h"
#include "shells/windows/win32_error.h"

namespace orvanta::windows_shell {
namespace {

using windows_shell::to_wide;

// Our own button ids, clear of IDOK, IDCANCEL and the other common ones.
constexpr int accept_button = 101;
constexpr int decline_button = 102;

PCWSTR icon_of(DialogKind kind) {
  switch (kind) {
    case DialogKind::warning:
      return TD_WARNING_ICON;
    case DialogKind::error:
      return TD_ERROR_ICON;
    case DialogKind::info:
      break;
  }
  return TD_INFORMATION_ICON;
}

// Waits for `event` while answering messages other threads send to this one. A dialog thread
// that ends may send to the loop thread's windows (activation moving away from the dialog);
// waiting without answering would deadlock. Posted messages stay queued.
void wait_answering_sends(HANDLE event) {
  while (true) {
    const DWORD woke = MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_SENDMESSAGE);
    if (woke != WAIT_OBJECT_0 + 1) return;
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

}  // namespace

// Everything a dialog thread needs, converted on the loop thread.
struct TaskDialogs::DialogRun {
  TaskDialogFunction task_dialog;
  std::wstring title, message, accept, decline;
  PCWSTR icon;
  bool right_to_left;
};

namespace {
struct CallbackContext {
  std::mutex* mutex;
  const bool* closing;
  HWND* window;
};
}  // namespace

TaskDialogs::TaskDialogs(Post post) : state_(std::make_shared<State>()) {
  state_->post = std::move(post);
  // Resolved through the program's activation context, which selects version 6 of the
  // common controls when the manifest asks for it.
  common_controls_.reset(LoadLibraryW(L"comctl32.dll"));
  if (common_controls_) {
    // GetProcAddress answers a generic function pointer; TaskDialogIndirect's type is documented.
    task_dialog_ = reinterpret_cast<TaskDialogFunction>(
        reinterpret_cast<void*>(GetProcAddress(common_controls_.get(), "TaskDialogIndirect")));
  }
}

TaskDialogs::~TaskDialogs() {
  {
    std::lock_guard lock(state_->mutex);
    state_->closing = true;
    // A dialog not on screen yet closes itself as it appears (on_dialog_event).
    for (const Open& open : open_) {
      if (open.window) PostMessageW(open.window, TDM_CLICK_BUTTON, decline_button, 0);
    }
  }
  for (Open& open : open_) {
    wait_answering_sends(open.ended.get());
    if (open.thread.joinable()) open.thread.join();
  }
}

Status TaskDialogs::ask(const Question& question, std::function<void(bool)> on_answer) {
  reap_ended();
  if (!task_dialog_) {
    return fail("dialog-unavailable",
                "TaskDialogIndirect is missing: the program does not use common controls 6");
  }
  DialogRun run{task_dialog_,
                to_wide(question.title),
                to_wide(question.message),
                to_wide(question.accept_label),
                to_wide(question.decline_label),
                icon_of(question.kind),
                false};
  // A task dialog lays out left to right unless told otherwise, which would put the closing
  // punctuation of an Arabic sentence on the wrong side.
  run.right_to_left = reads_right_to_left(question.message + question.title);

  windows_shell::UniqueHandle ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!ended) return windows_shell::fail_last_error("dialog", "CreateEventW");
  Open& open = open_.emplace_back();
  open.on_answer = std::move(on_answer);
  open.ended = std::move(ended);
  try {
    open.thread = std::thread([state = state_, &open, run = std::move(run)]() mutable {
      run_dialog(state, open, std::move(run));
    });
  } catch (const std::system_error& e) {
    open_.pop_back();
    return fail("dialog", std::string("cannot start the dialog's thread: ") + e.what());
  }
  return {};
}

void TaskDialogs::run_dialog(const std::shared_ptr<State>& state, Open& open, DialogRun run) {
  at_edge("task dialog", [&] {
    CallbackContext context{&state->mutex, &state->closing, &open.window};
    const TASKDIALOG_BUTTON buttons[] = {{accept_button, run.accept.c_str()},
                                         {decline_button, run.decline.c_str()}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = nullptr;  // owned by no window: shown while the main window is hidden
    // Cancellation gives the dialog its close box and Escape; both answer "declined".
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | (run.right_to_left ? TDF_RTL_LAYOUT : 0);
    config.pszWindowTitle = run.title.c_str();
    config.pszMainIcon = run.icon;
    config.pszContent = run.message.c_str();  // plain text: hyperlinks stay off
    config.cButtons = 2;
    config.pButtons = buttons;
    // The question may appear while the user types in the main window: an Enter meant for the
    // page must only ever decline.
    config.nDefaultButton = decline_button;
    config.pfCallback = &TaskDialogs::on_dialog_event;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(&context);
    int button = 0;
    const HRESULT shown = run.task_dialog(&config, &button, nullptr, nullptr);

    bool deliver = false;
    {
      std::lock_guard lock(state->mutex);
      if (SUCCEEDED(shown)) open.answer = button == accept_button;
      deliver = !state->closing;
    }
    // Even a dialog that never appeared hands its callback back, so that the callback is
    // destroyed on the loop thread, where it was made.
    if (deliver) {
      state->post([state, open = &open] {
        std::function<void(bool)> on_answer;
        std::optional<bool> answer;
        {
          std::lock_guard lock(state->mutex);
          if (state->closing) return;  // the application has ended; `open` is gone
          open->delivered = true;
          answer = open->answer;
          on_answer = std::move(open->on_answer);
        }
        if (answer && on_answer) at_edge("dialog answer", [&] { on_answer(*answer); });
      });
    }
  });
  SetEvent(open.ended.get());
}

HRESULT CALLBACK TaskDialogs::on_dialog_event(HWND window, UINT event, WPARAM, LPARAM,
                                              LONG_PTR data) {
  at_edge("task dialog event", [&] {
    auto* context = reinterpret_cast<CallbackContext*>(data);
    if (event == TDN_CREATED) {
      std::lock_guard lock(*context->mutex);
      *context->window = window;
      if (*context->closing) PostMessageW(window, TDM_CLICK_BUTTON, decline_button, 0);
    } else if (event == TDN_DESTROYED) {
      std::lock_guard lock(*context->mutex);
      *context->window = nullptr;
    }
  });
  return S_OK;  // every button closes the dialog
}

void TaskDialogs::reap_ended() {
  for (auto it = open_.begin(); it != open_.end();) {
    if (it->delivered && WaitForSingleObject(it->ended.get(), 0) == WAIT_OBJECT_0) {
      it->thread.join();
      it = open_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace orvanta::windows_shell
