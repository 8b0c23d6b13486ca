#include "shells/windows/desktop_win32.h"

#include <windows.h>
#include <objbase.h>
#include <shobjidl.h>

#include "base/names.h"
#include "build_config.h"
#include "update/steady_clock.h"
#include "shells/windows/dialogs_taskdialog.h"
#include "shells/windows/http_client_winhttp.h"
#include "shells/windows/installer_shell.h"
#include "shells/windows/notifier_balloon.h"
#include "shells/windows/opener_shell.h"
#include "shells/windows/program_path.h"
#include "shells/windows/program_registrations.h"
#include "shells/windows/random_system.h"
#include "shells/windows/registry_win32.h"
#include "shells/windows/test_hooks.h"
#include "shells/windows/wide_text.h"
#include "shells/windows/win32_error.h"
#include "shells/windows/window_shell_win32.h"

namespace orvanta::windows_shell {

WindowsDesktop::WindowsDesktop()
    : folders_(std::string(names::identifier)),
      log_(folders_.local_data_dir().value_or(std::filesystem::path())) {}

// The members go in the reverse order of their declaration, the COM apartment last of all.
WindowsDesktop::~WindowsDesktop() { detach(); }

std::string WindowsDesktop::working_dir() {
  std::wstring dir(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(dir.size()), dir.data());
    if (length == 0) return {};
    if (length < dir.size()) {
      dir.resize(length);
      return to_utf8(dir);
    }
    dir.resize(length);
  }
}

Status WindowsDesktop::start_toolkit() {
  // The loop thread is a single-threaded apartment, as the web view, the shell's file dialogs
  // and the taskbar's interfaces require.
  apartment_.emplace(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (const HRESULT com = apartment_->status(); FAILED(com))
    return fail_hresult("com", "CoInitializeEx", com);
  // The same id as the Start-menu shortcut's, so the taskbar groups the windows under it.
  const std::wstring app_id = to_wide(names::identifier);
  SetCurrentProcessExplicitAppUserModelID(app_id.c_str());

  if constexpr (build::test_hooks) hold_start_for_tests(names::identifier);

  auto runtime = WebView2Runtime::load();
  if (!runtime) return std::unexpected(runtime.error());
  if (auto version = runtime->installed_version(); !version)
    return std::unexpected(version.error());
  runtime_.emplace(std::move(*runtime));
  return {};
}

Result<Services> WindowsDesktop::start_services(const DesktopOptions& options) {
  auto data_dir = folders_.data_dir();
  if (!data_dir) return std::unexpected(data_dir.error());
  auto program = program_file();
  if (!program) return std::unexpected(program.error());
  const std::string program_path = to_utf8(program->native());

  auto shell = Win32WindowShell::create(std::move(*runtime_), *data_dir / "WebView2");
  runtime_.reset();
  if (!shell) return std::unexpected(shell.error());
  shell_ = std::move(*shell);
  opener_ = std::make_unique<ShellOpener>();
  notifier_ =
      std::make_unique<BalloonNotifier>([this] { return shell_ ? shell_->tray() : nullptr; });
  registry_ = std::make_unique<Win32Registry>();
  autostart_ = program_autostart(*registry_, program_path, options.autostart_args);
  schemes_ = program_schemes(*registry_, program_path);
  random_ = std::make_unique<SystemRandom>();
  http_ = make_http_client();
  clock_ = std::make_unique<update::SteadyClock>();
  // Answers reach the loop through the shell, which outlives the dialogs.
  dialogs_ = std::make_unique<TaskDialogs>(
      [this](std::function<void()> task) { shell_->post(std::move(task)); });
  // Packages wait in this machine's own data folder: a roaming profile would carry them along.
  auto local = folders_.local_data_dir();
  if (!local) return std::unexpected(local.error());
  installer_ = std::make_unique<ShellInstaller>(*local / "updates");
  return Services{*shell_,  folders_, *opener_,  *notifier_,  *autostart_, *schemes_,
                  *random_, *http_,   *dialogs_, *installer_, *clock_};
}

void WindowsDesktop::attach(AppEvents& events) { shell_->attach(events); }

int WindowsDesktop::run() { return shell_->run(); }

void WindowsDesktop::detach() {
  instance_.stop_listening();
  if (shell_) shell_->detach();
}

}  // namespace orvanta::windows_shell
