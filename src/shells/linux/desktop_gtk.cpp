#include "shells/linux/desktop_gtk.h"

#include <gtk/gtk.h>

#include "base/names.h"
#include "base/private_folder.h"
#include "build_config.h"
#include "update/steady_clock.h"
#include "shells/linux/autostart_xdg.h"
#include "shells/linux/program_path.h"
#include "shells/linux/dialogs_gtk.h"
#include "shells/linux/downloads_webkit.h"
#include "shells/linux/http_client_process.h"
#include "shells/linux/installer_deb.h"
#include "shells/linux/window_shell_gtk.h"
#include "shells/linux/notifier_fdo.h"
#include "shells/linux/opener_gio.h"
#include "shells/linux/random_sodium.h"
#include "shells/linux/scheme_registry_xdg.h"
#include "shells/linux/session_end.h"
#include "shells/linux/snapshot_probe.h"
#include "shells/linux/web_context.h"

namespace orvanta::linux_shell {

LinuxDesktop::LinuxDesktop() : folders_(identifier_) {}

LinuxDesktop::~LinuxDesktop() { detach(); }

std::string LinuxDesktop::working_dir() {
  GCharPtr dir(g_get_current_dir());
  return dir ? std::string(dir.get()) : std::string();
}

Status LinuxDesktop::start_toolkit() {
  choose_renderer();
  // Desktops match a window to its launcher entry by one name: the X11 class (the entries'
  // StartupWMClass) or the Wayland app_id (the entry's file name). Both are the identifier,
  // which the packaged entry (generated from the same value), the URL-handler entry and the
  // autostart entry carry too. GTK takes the app_id from the program name, and gtk_init sets
  // the class from it again, so the name goes first and the class is set once GTK is up.
  g_set_prgname(identifier_.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return fail("display", "cannot open the display");
  gdk_set_program_class(identifier_.c_str());
  return {};
}

Result<Services> LinuxDesktop::start_services(const DesktopOptions& options) {
  auto data_dir = folders_.data_dir();
  if (!data_dir) return std::unexpected(data_dir.error());
  const auto cache_dir = std::filesystem::path(g_get_user_cache_dir()) / identifier_;
  // The engine keeps cookies and storage in the one and the pages it saw in the other; both are
  // made the owner's alone before it writes there, an older profile's open folders and files
  // included. One that cannot be kept private is not used.
  for (const auto& dir : {*data_dir, cache_dir}) {
    if (auto made = make_private_tree(dir); !made) return std::unexpected(made.error());
  }
  auto exe = running_executable();
  if (!exe) return std::unexpected(exe.error());
  auto context = create_web_context(exe->parent_path() / "web-extensions", *data_dir, cache_dir,
                                    options.dashboard_host);
  if (!context) return std::unexpected(context.error());
  auto autostart =
      XdgAutostart::for_running_program(identifier_, product_name_, options.autostart_args);
  if (!autostart) return std::unexpected(autostart.error());
  auto installer = DebInstaller::for_running_program(*data_dir);
  if (!installer) return std::unexpected(installer.error());
  installer_ = std::move(*installer);

  // Notifications, the launcher count, the tray's activations and the file manager all talk
  // over the session bus. One connection is made here, before the loop runs, and shared; a
  // desktop without a session bus still runs, without those.
  GError* bus_error = nullptr;
  bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &bus_error));
  if (!bus_) {
    log_.write(LogLevel::failure, "desktop",
               std::string("no session bus, so no notifications, count or tray activations: ") +
                   (bus_error ? bus_error->message : "unknown error"));
    g_clear_error(&bus_error);
  }
  autostart_ = std::move(*autostart);
  shell_ =
      std::make_unique<GtkWindowShell>(identifier_, *data_dir, std::move(*context), bus_.get());
  opener_ = std::make_unique<GioOpener>(bus_.get());
  notifier_ = std::make_unique<FdoNotifier>(
      FdoNotifier::Attribution{product_name_, identifier_, identifier_}, bus_.get());
  schemes_ = std::make_unique<XdgSchemeRegistry>(identifier_, product_name_);
  random_ = std::make_unique<SodiumRandom>();
  dialogs_ = std::make_unique<GtkDialogs>();
  http_ = std::make_unique<ProcessHttpClient>(http_helper_path(*exe));
  clock_ = std::make_unique<update::SteadyClock>();
  instance_.set_activation_host(shell_.get());
  if constexpr (build::test_hooks) {
    probe_ = std::make_unique<SnapshotProbe>(*data_dir, [this] { return shell_->main_window(); });
  }
  return Services{*shell_,  folders_, *opener_,  *notifier_,  *autostart_, *schemes_,
                  *random_, *http_,   *dialogs_, *installer_, *clock_};
}

void LinuxDesktop::attach(AppEvents& events) {
  shell_->attach(events);
  downloads_ = std::make_unique<WebKitDownloads>(shell_->web_context(), events);
  session_end_ = std::make_unique<SessionEndSignals>(events);
}

int LinuxDesktop::run() { return shell_->run(); }

void LinuxDesktop::detach() {
  instance_.stop_listening();
  instance_.set_activation_host(nullptr);
  session_end_.reset();
  downloads_.reset();
  probe_.reset();
  if (shell_) shell_->detach();
}

}  // namespace orvanta::linux_shell
