#include "standin_system.h"

#include <string>
#include <vector>

namespace standin {
namespace {

std::wstring window_text(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The exit status of a process the stand-in ends as Windows may once the session ends; the
// program never chooses it.
constexpr UINT ended_with_session = 77;

}  // namespace

// The end of the session as Windows announces it to a process: WM_QUERYENDSESSION to each of
// its top-level windows until one says no, then WM_ENDSESSION to each that was asked, TRUE
// when none said no. Both are sent, so each returns only once the window has handled it.
// Windows may end the process at any time after that; `end_process` does so at once.
void end_session(bool end_process) {
  std::vector<HWND> windows;
  EnumWindows(
      [](HWND window, LPARAM found) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId())
          reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  std::vector<HWND> asked;
  bool ending = true;
  for (HWND window : windows) {
    asked.push_back(window);
    if (!SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF)) {
      ending = false;
      break;
    }
  }
  journal("session-end", {{"windows", windows.size()}, {"ending", ending}});
  for (HWND window : asked) {
    if (IsWindow(window))
      SendMessageW(window, WM_ENDSESSION, ending ? TRUE : FALSE, ENDSESSION_LOGOFF);
  }
  journal("session-ended");
  if (ending && end_process) TerminateProcess(GetCurrentProcess(), ended_with_session);
}

// What the user does to the window through its frame (or the window manager for them): "show":
// "maximize" maximises it, "frame" [left, top, right, bottom] moves and sizes it. Both reach
// the window as the system's own messages do, inside these calls.
void place(HWND window, const Json& command) {
  if (command.value("show", "") == "maximize") ShowWindow(window, SW_MAXIMIZE);
  if (command.contains("frame")) {
    const auto frame = command["frame"].get<std::vector<int>>();
    if (frame.size() == 4) {
      SetWindowPos(window, nullptr, frame[0], frame[1], frame[2] - frame[0], frame[3] - frame[1],
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
}

void choose_menu_item(const Json& command) {
  // A menu item chosen, as the system tells the window that owns the menu (the tray's):
  // WM_COMMAND with the item's id, to a window of this thread found by its class.
  const std::wstring wanted = wide(command.value("window_class", ""));
  std::pair<const std::wstring*, HWND> search{&wanted, nullptr};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM found) -> BOOL {
        auto* search = reinterpret_cast<std::pair<const std::wstring*, HWND>*>(found);
        wchar_t name[256];
        if (GetClassNameW(window, name, 256) && *search->first == name) {
          search->second = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  const bool posted = search.second && PostMessageW(search.second, WM_COMMAND,
                                                    MAKEWPARAM(command.value("item", 0), 0), 0);
  journal("menu", {{"posted", posted}});
}

void answer_question(const Json& command) {
  // A question's button clicked, as the mouse tells the dialog (the system's part, as for the
  // tray's menu): the program asks on a thread of its own, so the dialog is a top-level window
  // of this process found by its title, its button by its label. "clicked" is false while
  // no such dialog is up yet.
  struct Search {
    std::wstring title, label;
    HWND dialog = nullptr, button = nullptr;
  } search{wide(command.value("title", "")), wide(command.value("button", ""))};
  EnumWindows(
      [](HWND window, LPARAM found) -> BOOL {
        auto* search = reinterpret_cast<Search*>(found);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != GetCurrentProcessId() || window_text(window) != search->title) return TRUE;
        search->dialog = window;
        EnumChildWindows(
            window,
            [](HWND child, LPARAM found) -> BOOL {
              auto* search = reinterpret_cast<Search*>(found);
              if (window_text(child) != search->label) return TRUE;
              search->button = child;
              return FALSE;
            },
            found);
        return search->button == nullptr;
      },
      reinterpret_cast<LPARAM>(&search));
  const bool clicked =
      search.button &&
      PostMessageW(search.dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(search.button), BN_CLICKED),
                   reinterpret_cast<LPARAM>(search.button));
  journal("answer", {{"clicked", clicked}});
}

void drag(HWND window, const Json& command) {
  const BOOL moved = SetWindowPos(window, nullptr, command.value("x", 0), command.value("y", 0), 0,
                                  0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  journal("move", {{"moved", moved != FALSE}});
}

}  // namespace standin
