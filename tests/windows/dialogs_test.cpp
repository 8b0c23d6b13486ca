// Task dialogs against the system: each question shows on a thread of its own, the test thread
// plays the loop thread, finds the dialog by its title and presses its buttons the way a click
// does; the answer must arrive once, on the loop thread, and never after the dialogs are gone.
#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shells/windows/dialogs_taskdialog.h"
#include "shells/windows/wide_text.h"
#include "update/restart_question.h"
#include "win32_test_support.h"

namespace orvanta::windows_shell {
namespace {

using testing::pump_until;

// The loop thread's queue: tasks posted from any thread, run when the test says so.
class Loop {
 public:
  TaskDialogs::Post poster() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
      ++posted_;
    };
  }
  void run_pending() {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
  }
  std::size_t queued() {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }
  int posted() {
    std::lock_guard lock(mutex_);
    return posted_;
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  int posted_ = 0;
};

struct Answers {
  std::vector<bool> values;
  std::vector<std::thread::id> threads;
  std::function<void(bool)> callback() {
    return [this](bool accepted) {
      values.push_back(accepted);
      threads.push_back(std::this_thread::get_id());
    };
  }
};

// A top-level window of this process with exactly this title (other test processes may show
// questions of their own at the same time).
HWND own_window_titled(const std::wstring& title) {
  struct Search {
    std::wstring title;
    HWND found = nullptr;
  } search{title};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        wchar_t text[256];
        if (process == GetCurrentProcessId() && GetWindowTextW(window, text, 256) &&
            s->title == text) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The dialog's child window showing exactly `text` (a button by its label, the message).
HWND child_with_text(HWND dialog, const std::wstring& text) {
  struct Search {
    std::wstring text;
    HWND found = nullptr;
  } search{text};
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        std::wstring text(GetWindowTextLengthW(child) + 1, L'\0');
        text.resize(GetWindowTextW(child, text.data(), static_cast<int>(text.size())));
        if (text == s->text) {
          s->found = child;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND await_dialog(const std::wstring& title) {
  HWND dialog = nullptr;
  pump_until([&] { return (dialog = own_window_titled(title)) != nullptr; });
  return dialog;
}

// What a mouse click on the button tells its dialog.
void click(HWND dialog, const std::string& label) {
  HWND button = child_with_text(dialog, to_wide(label));
  ASSERT_NE(button, nullptr) << label;
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
}

Question question_titled(std::string title) {
  return {std::move(title), "Install it now?\nThe application restarts.", "Restart now", "Later",
          DialogKind::info};
}

TEST(TaskDialogs, EachWayOfAnsweringArrivesOnceOnTheLoopThread) {
  enum class Action { accept, decline, close, enter };
  const struct {
    const char* name;
    Question question;
    Action action;
    bool accepted;
    bool right_to_left;  // laid out the way its text reads
  } cases[] = {
      {"accept", update::restart_question("1.4.0"), Action::accept, true, true},
      {"decline", update::restart_question("1.4.0"), Action::decline, false, true},
      {"close box", question_titled("Update question"), Action::close, false, false},
      // An Enter meant for the main window, arriving as the question appears, declines.
      {"enter", update::restart_question("1.4.0"), Action::enter, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loop loop;
    Answers answers;
    {
      TaskDialogs dialogs(loop.poster());
      ASSERT_TRUE(dialogs.ask(c.question, answers.callback()));
      const HWND dialog = await_dialog(to_wide(c.question.title));
      ASSERT_NE(dialog, nullptr);
      EXPECT_NE(child_with_text(dialog, to_wide(c.question.message)), nullptr);
      EXPECT_EQ(GetParent(dialog), nullptr);
      EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr);
      EXPECT_NE(GetWindowThreadProcessId(dialog, nullptr), GetCurrentThreadId());
      EXPECT_EQ((GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, c.right_to_left);

      // The focus starts on "later", the default button.
      GUITHREADINFO gui{};
      gui.cbSize = sizeof gui;
      ASSERT_TRUE(pump_until([&] {
        return GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui) && gui.hwndFocus;
      }));
      EXPECT_EQ(gui.hwndFocus, child_with_text(dialog, to_wide(c.question.decline_label)));

      if (c.action == Action::accept) click(dialog, c.question.accept_label);
      if (c.action == Action::decline) click(dialog, c.question.decline_label);
      if (c.action == Action::close) PostMessageW(dialog, WM_CLOSE, 0, 0);
      if (c.action == Action::enter) {
        PostMessageW(gui.hwndFocus, WM_KEYDOWN, VK_RETURN, 0);
        PostMessageW(gui.hwndFocus, WM_KEYUP, VK_RETURN, 0);
      }
      ASSERT_TRUE(pump_until([&] {
        loop.run_pending();
        return !answers.values.empty();
      }));
      EXPECT_EQ(answers.values, std::vector<bool>{c.accepted});
      EXPECT_EQ(answers.threads, std::vector<std::thread::id>{std::this_thread::get_id()});
      EXPECT_TRUE(pump_until([&] { return !IsWindow(dialog); }));
    }
    // The dialogs' threads have all ended: nothing else was posted or answered.
    loop.run_pending();
    EXPECT_EQ(loop.posted(), 1);
    EXPECT_EQ(answers.values.size(), 1u);
  }
}

TEST(TaskDialogs, TwoOpenQuestionsAnswerEachTheirOwn) {
  Loop loop;
  Answers first, second;
  TaskDialogs dialogs(loop.poster());
  ASSERT_TRUE(dialogs.ask(question_titled("First question"), first.callback()));
  ASSERT_TRUE(dialogs.ask(question_titled("Second question"), second.callback()));
  const HWND first_dialog = await_dialog(L"First question");
  const HWND second_dialog = await_dialog(L"Second question");
  ASSERT_TRUE(first_dialog && second_dialog);

  click(second_dialog, "Later");
  ASSERT_TRUE(pump_until([&] {
    loop.run_pending();
    return !second.values.empty();
  }));
  EXPECT_TRUE(first.values.empty());
  EXPECT_TRUE(IsWindow(first_dialog));
  click(first_dialog, "Restart now");
  ASSERT_TRUE(pump_until([&] {
    loop.run_pending();
    return !first.values.empty();
  }));
  EXPECT_EQ(first.values, std::vector<bool>{true});
  EXPECT_EQ(second.values, std::vector<bool>{false});
  // A third question after both ended still shows.
  Answers third;
  ASSERT_TRUE(dialogs.ask(question_titled("Third question"), third.callback()));
  EXPECT_NE(await_dialog(L"Third question"), nullptr);
}

TEST(TaskDialogs, NoAnswerAfterTheApplicationEnds) {
  {  // Still open: the dialog closes, its thread ends, nothing answers.
    Loop loop;
    Answers answers;
    HWND dialog = nullptr;
    {
      TaskDialogs dialogs(loop.poster());
      ASSERT_TRUE(dialogs.ask(question_titled("Open at the end"), answers.callback()));
      dialog = await_dialog(L"Open at the end");
      ASSERT_NE(dialog, nullptr);
    }
    EXPECT_FALSE(IsWindow(dialog));
    loop.run_pending();
    EXPECT_TRUE(answers.values.empty());
  }
  {  // Answered, but the answer is still queued on the loop when the application ends.
    Loop loop;
    Answers answers;
    {
      TaskDialogs dialogs(loop.poster());
      ASSERT_TRUE(dialogs.ask(question_titled("Answered at the end"), answers.callback()));
      const HWND dialog = await_dialog(L"Answered at the end");
      ASSERT_NE(dialog, nullptr);
      click(dialog, "Restart now");
      ASSERT_TRUE(pump_until([&] { return loop.queued() == 1; }));
    }
    loop.run_pending();
    EXPECT_TRUE(answers.values.empty());
  }
  {  // Asked and at once ended, before the dialog could appear.
    Loop loop;
    Answers answers;
    {
      TaskDialogs dialogs(loop.poster());
      ASSERT_TRUE(dialogs.ask(question_titled("Ended at once"), answers.callback()));
    }
    loop.run_pending();
    EXPECT_TRUE(answers.values.empty());
    EXPECT_EQ(own_window_titled(L"Ended at once"), nullptr);
  }
}

}  // namespace
}  // namespace orvanta::windows_shell
