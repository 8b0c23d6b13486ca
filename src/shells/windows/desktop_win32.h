// The Windows desktop for the core's start sequence: Win32, WebView2, the registry and the
// known folders. It owns every adapter for the life of the process; the core only borrows them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ports/desktop.h"
#include "shells/windows/folders_known.h"
#include "shells/windows/log_file.h"
#include "shells/windows/single_instance_win32.h"
#include "shells/windows/webview2_runtime.h"
#include "shells/windows/win32_handles.h"

namespace orvanta {
class Registry;
class RegistryAutostart;
class RegistrySchemeRegistry;
}  // namespace orvanta

namespace orvanta::windows_shell {

class Win32WindowShell;
class ShellOpener;
class BalloonNotifier;
class SystemRandom;

class WindowsDesktop final : public Desktop {
 public:
  WindowsDesktop();
  ~WindowsDesktop() override;

  std::string working_dir() override;
  SingleInstance& single_instance() override { return instance_; }
  Log& log() override { return log_; }
  // COM for the loop thread, the app's user model id, and the WebView2 runtime: without one
  // the start fails here, before any window exists.
  Status start_toolkit() override;
  Result<Services> start_services(const DesktopOptions& options) override;
  void attach(AppEvents& events) override;
  int run() override;
  void detach() override;

 private:
  // First, so that it goes last: every member below that holds COM objects (the window shell
  // and its web view, the opener, the notifier, the dialogs, the installer) is destroyed before
  // COM is uninitialised. Started by start_toolkit on the loop thread, which also destroys it.
  std::optional<ComApartment> apartment_;
  KnownFolders folders_;
  FileLog log_;
  Win32SingleInstance instance_;
  std::optional<WebView2Runtime> runtime_;
  std::unique_ptr<Win32WindowShell> shell_;
  std::unique_ptr<ShellOpener> opener_;
  std::unique_ptr<BalloonNotifier> notifier_;
  std::unique_ptr<Registry> registry_;
  std::unique_ptr<RegistryAutostart> autostart_;
  std::unique_ptr<RegistrySchemeRegistry> schemes_;
  std::unique_ptr<SystemRandom> random_;
  std::unique_ptr<HttpClient> http_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<Dialogs> dialogs_;
  std::unique_ptr<Installer> installer_;
};

}  // namespace orvanta::windows_shell
