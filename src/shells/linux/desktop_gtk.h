// The Linux desktop for the core's start sequence: GTK 3, WebKitGTK, the session bus and the
// XDG folders. It owns every adapter for the life of the process; the core only borrows them.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "base/names.h"
#include "ports/desktop.h"
#include "shells/linux/folders_xdg.h"
#include "shells/linux/log_glib.h"
#include "shells/linux/gobject_ptr.h"
#include "shells/linux/single_instance_gio.h"

namespace orvanta::linux_shell {

class GtkWindowShell;
class GioOpener;
class FdoNotifier;
class XdgAutostart;
class XdgSchemeRegistry;
class SnapshotProbe;
class SodiumRandom;
class WebKitDownloads;
class SessionEndSignals;
class DebInstaller;
class GtkDialogs;

class LinuxDesktop final : public Desktop {
 public:
  LinuxDesktop();
  ~LinuxDesktop() override;

  std::string working_dir() override;
  SingleInstance& single_instance() override { return instance_; }
  Log& log() override { return log_; }
  Status start_toolkit() override;
  Result<Services> start_services(const DesktopOptions& options) override;
  void attach(AppEvents& events) override;
  int run() override;
  void detach() override;

 private:
  // First, so it goes last: a started update installs only once the single-instance lock and
  // everything else of this process are gone, and the restarted application starts afresh.
  std::unique_ptr<DebInstaller> installer_;
  GLibLog log_;
  // What the desktop knows us by: the window's class and app_id, the entries, the folders.
  const std::string identifier_{names::identifier};
  const std::string product_name_{names::product_name};
  XdgFolders folders_;
  UnixSingleInstance instance_{folders_};
  GObjectPtr<GDBusConnection> bus_;  // the one session-bus connection, made once
  std::unique_ptr<GtkWindowShell> shell_;
  std::unique_ptr<GioOpener> opener_;
  std::unique_ptr<FdoNotifier> notifier_;
  std::unique_ptr<XdgAutostart> autostart_;
  std::unique_ptr<XdgSchemeRegistry> schemes_;
  std::unique_ptr<SodiumRandom> random_;
  std::unique_ptr<GtkDialogs> dialogs_;
  std::unique_ptr<HttpClient> http_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<SnapshotProbe> probe_;
  // Routes into the application, made by attach() and gone at detach().
  std::unique_ptr<WebKitDownloads> downloads_;
  std::unique_ptr<SessionEndSignals> session_end_;
};

}  // namespace orvanta::linux_shell
