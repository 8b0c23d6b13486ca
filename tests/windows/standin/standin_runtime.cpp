// A stand-in for the WebView2 runtime, for the Windows program's tests under wine, where no
// runtime exists. It is built as WebView2Loader.dll into a test folder of its own beside a copy
// of the program; no release build, installer or distribution ever holds it.
//
// What it imitates, as the WebView2 API reference describes the runtime:
// - GetAvailableCoreWebView2BrowserVersionString answers a version string the caller frees
//   with CoTaskMemFree; CreateCoreWebView2EnvironmentWithOptions answers at once and reports
//   the environment later through the completion handler, as CreateCoreWebView2Controller
//   reports the controller.
// - Every completion handler and event handler is called from the message loop of the thread
//   that created the environment, never inside the call that caused it.
// - Navigate, and a navigation the page starts, raise NavigationStarting first; a cancelled one
//   goes no further. A request whose address matches a filter of AddWebResourceRequestedFilter
//   raises WebResourceRequested, and the response put there is what the page gets.
// - Web messages from the top-level document raise WebMessageReceived with the document's
//   address as the source; a frame's messages reach only ICoreWebView2Frame subscribers.
// - NewWindowRequested: unless a handler sets Handled or a NewWindow, the runtime opens a
//   pop-up window of its own. A handler may take a deferral (GetDeferral): the request's
//   outcome is then read only when the deferral completes, and later, from the loop. A web view
//   put as NewWindow must be of the same environment and must not have navigated yet (else
//   E_INVALIDARG), cannot be changed once set, and is then navigated to the requested address,
//   raising its own NavigationStarting first. WindowFeatures answers what window.open asked for.
// - An environment makes any number of controllers, each with its own web view (a pop-up's).
// - WindowCloseRequested is raised on the web view whose page called window.close().
// - DownloadStarting: a download goes to ResultFilePath unless cancelled; its end is reported
//   through the operation's StateChanged.
// - The end of the Windows session: WM_QUERYENDSESSION to every top-level window of the
//   process, then WM_ENDSESSION, TRUE when every one agreed (the system sends these, not the
//   runtime; the stand-in plays the system here as it does for the tray's menu).
// - ProcessFailed reports which process ended. After the browser process's end every call on
//   the web view, its controller and its environment fails (the controller's Close apart), and
//   a new environment makes a working web view again; the other kinds leave the web view usable.
// - A document's request never carries the address's fragment.
// What it does not do: no script runs (the added scripts are only recorded), nothing is drawn,
// no network request is made, no frames, no deferrals but the new-window request's, no cookies,
// no focus inside the page.
//
// The test drives it through two files in the folder named by ORVANTA_STANDIN_DIR (or beside
// this DLL): it appends commands, one JSON object a line, to standin-commands.jsonl, which the
// owner thread reads every few milliseconds, and reads standin-journal.jsonl, where every call
// of the program and every event raised is one JSON line, and "command-done" follows each
// command once everything it raised has run ("at-once" runs a list of commands before the
// program handles anything they cause). Besides the page's and the browser's doings, a command
// can act as the user on the window's frame (moving, sizing, maximising it), click a button of
// a question the program asks ("answer": the dialog by its title, the button by its label) and
// report what the window looks like. The main window's web view is number 1, also one made
// again after its browser process ended, and the pop-ups' count on from 2; a command acts on
// the one its "view" names, else on the main window's, and the journal's lines about a pop-up's
// carry its number as "view".
// ORVANTA_STANDIN_FAIL names a step to fail: no-runtime, create-call, environment, controller,
// or popup-controller (every controller after the first); or, comma-separated, program's
// calls that then answer E_FAIL, as the runtime's do once its browser process is gone
// (failing_calls below).
#include <windows.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "standin.h"
#include "standin_objects.h"

namespace standin {
namespace {

constexpr wchar_t window_class[] = L"OrvantaStandInRuntime";

// The program's calls a test can make fail: ORVANTA_STANDIN_FAIL's name, the call.
constexpr std::pair<std::string_view, std::string_view> failing_calls[] = {
    {"post-web-message", "WebView.PostWebMessageAsJson"},
    {"put-response", "WebResourceRequestedEventArgs.put_Response"},
    {"put-result-file-path", "DownloadStartingEventArgs.put_ResultFilePath"},
    {"put-is-visible", "Controller.put_IsVisible"},
    {"put-bounds", "Controller.put_Bounds"},
};
constexpr UINT run_later_message = WM_APP + 1;
constexpr UINT_PTR command_timer = 1;
constexpr UINT command_interval_ms = 10;

std::wstring environment_variable(const wchar_t* name) {
  wchar_t value[MAX_PATH * 2];
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH * 2);
  return length > 0 && length < MAX_PATH * 2 ? std::wstring(value, length) : std::wstring();
}

}  // namespace

const std::filesystem::path& files_folder() {
  static const std::filesystem::path path = [] {
    if (auto named = environment_variable(L"ORVANTA_STANDIN_DIR"); !named.empty())
      return std::filesystem::path(named);
    HMODULE self = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&files_folder), &self);
    wchar_t module[MAX_PATH];
    GetModuleFileNameW(self, module, MAX_PATH);
    return std::filesystem::path(module).parent_path();
  }();
  return path;
}

namespace {

std::mutex journal_lock;
std::deque<std::function<void()>> queue;  // the owner thread's alone
HWND owner = nullptr;
std::uint64_t commands_read = 0;  // bytes of the command file already run

// Runs the commands appended since the last look; a line not yet ended waits for its end.
void read_commands() {
  std::ifstream file(files_folder() / "standin-commands.jsonl", std::ios::binary);
  if (!file) return;
  file.seekg(static_cast<std::streamoff>(commands_read));
  std::string line;
  while (std::getline(file, line)) {
    if (file.eof()) break;  // no line end yet: written only in part
    commands_read += line.size() + 1;
    if (line.empty()) continue;
    Json command = Json::parse(line, nullptr, false);
    if (command.is_discarded()) {
      journal("bad-command", {{"line", line}});
      continue;
    }
    journal("command", {{"command", command}});
    run_command(command);
    // Whatever the command raised has run when this is written: a test waits for it.
    journal("command-done");
  }
}

LRESULT CALLBACK owner_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == run_later_message) {
    if (!queue.empty()) {
      auto task = std::move(queue.front());
      queue.pop_front();
      task();
    }
    return 0;
  }
  if (message == WM_TIMER && wparam == command_timer) {
    read_commands();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void journal(std::string_view call, Json details) {
  details["call"] = call;
  const std::string line = details.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  std::lock_guard lock(journal_lock);
  std::ofstream file(files_folder() / "standin-journal.jsonl", std::ios::app | std::ios::binary);
  file << line;
}

void later(std::function<void()> task) {
  queue.push_back(std::move(task));
  if (!PostMessageW(owner, run_later_message, 0, 0))
    journal("post-failed", {{"error", GetLastError()}});
}

bool start_owner_loop() {
  if (owner) return true;
  WNDCLASSEXW description{};
  description.cbSize = sizeof description;
  description.lpfnWndProc = owner_procedure;
  description.hInstance = GetModuleHandleW(nullptr);
  description.lpszClassName = window_class;
  RegisterClassExW(&description);
  owner = CreateWindowExW(0, window_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                          description.hInstance, nullptr);
  if (!owner) return false;
  // Commands already in the file when the program starts are run too: a test may queue them
  // before the start.
  SetTimer(owner, command_timer, command_interval_ms, nullptr);
  return true;
}

const std::string& failure_mode() {
  static const std::string mode = utf8(environment_variable(L"ORVANTA_STANDIN_FAIL").c_str());
  return mode;
}

bool fails(std::string_view method) {
  const std::string listed = "," + failure_mode() + ",";
  for (const auto& [mode, call] : failing_calls) {
    if (call == method && listed.find("," + std::string(mode) + ",") != std::string::npos) {
      journal("failed-call", {{"method", method}});
      return true;
    }
  }
  return false;
}

std::atomic<int>& live_objects() {
  static std::atomic<int> count{0};
  return count;
}

std::string utf8(const wchar_t* text) {
  if (!text || !*text) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
  if (length > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  return out;
}

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

LPWSTR co_string(const std::wstring& text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy) std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
  return copy;
}

}  // namespace standin

using namespace standin;

extern "C" HRESULT STDAPICALLTYPE
GetAvailableCoreWebView2BrowserVersionString(PCWSTR browser_folder, LPWSTR* version) {
  journal("GetAvailableCoreWebView2BrowserVersionString",
          {{"browser_folder", utf8(browser_folder)}});
  if (!version) return E_POINTER;
  // What a loader without a runtime answers.
  if (failure_mode() == "no-runtime") {
    *version = nullptr;
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  *version = co_string(std::wstring(L"0.0.0.0 stand-in"));
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  journal("CreateCoreWebView2EnvironmentWithOptions", {{"browser_folder", utf8(browser_folder)},
                                                       {"user_data_folder", utf8(user_data_folder)},
                                                       {"options", options != nullptr}});
  if (!handler) return E_POINTER;
  if (failure_mode() == "create-call") return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  if (!start_owner_loop()) return HRESULT_FROM_WIN32(GetLastError());
  auto completed = Ref<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(handler);
  later([completed] {
    if (failure_mode() == "environment") {
      journal("environment-completed", {{"result", "E_FAIL"}});
      completed->Invoke(E_FAIL, nullptr);
      return;
    }
    auto environment = make_environment();
    journal("environment-completed", {{"result", "S_OK"}});
    completed->Invoke(S_OK, environment.get());
  });
  return S_OK;
}
