/*
 * Brings the application up step by step and ends in the main loop. The single-instance check
 * comes first, so a second start leaves before it touches GTK or the data folder. The display,
 * folders, web context and services follow, and the App is built on top of them; a step that
 * reports an error ends the start through fatal(). The objects are locals of run(), so they are
 * destroyed in reverse order after the loop, the App before the shell.
 */
#include "platform/linux/run.h"

#include <gtk/gtk.h>

#include <unistd.h>

#include "app/app.h"
#include "app/startup.h"
#include "build_config.h"
#include "platform/linux/autostart_xdg.h"
#include "platform/linux/desktop_entry.h"
#include "platform/linux/downloads_webkit.h"
#include "platform/linux/folders_xdg.h"
#include "platform/linux/notifier_fdo.h"
#include "platform/linux/linux_shell.h"
#include "platform/linux/opener_gio.h"
#include "platform/linux/scheme_registry_xdg.h"
#include "platform/linux/session_end.h"
#include "platform/linux/single_instance.h"
#include "platform/linux/snapshot_probe.h"
#include "platform/linux/web_context.h"

namespace orvanta::linux_shell {
namespace {

std::string current_dir() {
  char buffer[4096];
  // Yields an empty string when getcwd fails, as it does when the folder was deleted or its path
  // does not fit the buffer.
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

std::string start_failure_text(const Error& error) {
  return std::string(start_failure) + ": " + error.message;
}

}  // namespace

int run(const AppSettings& settings, bool start_hidden, const std::vector<std::string>& args) {
  const std::string identifier(settings.identifier);
  std::unique_ptr<SingleInstance> instance;
  auto role = SingleInstance::acquire(identifier, Handover{current_dir(), args}, instance);
  if (!role) return fatal(start_failure_text(role.error()));
  // Another process holds the lock, so this start ends with a success status.
  if (*role == SingleInstance::Role::second) return 0;

  choose_renderer();
  // Unlike gtk_init(), this variant returns on failure instead of ending the process, which leaves
  // room to report the error.
  if (!gtk_init_check(nullptr, nullptr)) {
    return fatal(start_failure_text({"display", "cannot open the display"}));
  }

  XdgFolders folders(identifier);
  auto data_dir = folders.data_dir();
  if (!data_dir) return fatal(start_failure_text(data_dir.error()));
  const auto cache_dir = std::filesystem::path(g_get_user_cache_dir()) / identifier;
  auto exe = running_executable();
  if (!exe) return fatal(start_failure_text(exe.error()));
  // The extension folder is taken from beside the executable: a program at /opt/app/bin/studio
  // gives /opt/app/bin/web-extensions.
  auto context = create_web_context(exe->parent_path() / "web-extensions", *data_dir, cache_dir,
                                    settings.production_url.hostname());
  if (!context) return fatal(start_failure_text(context.error()));

  LinuxShell shell(settings, *context);
  GioOpener opener;
  FdoNotifier notifier({std::string(settings.product_name), identifier, identifier});
  auto autostart = XdgAutostart::for_running_program(identifier, std::string(settings.product_name),
                                                     {"--hidden"});
  if (!autostart) return fatal(start_failure_text(autostart.error()));
  XdgSchemeRegistry schemes(identifier);
  App app(settings, Services{shell, folders, opener, notifier, **autostart, schemes}, start_hidden);
  // The App needs the shell to be built and the shell needs the App for its events, so the second
  // link is made afterwards. It has to be in place before setup() or the loop can lead to a call
  // of events().
  shell.attach(app);
  WebKitDownloads downloads(*context, app);
  SessionEndSignals session_end(app);
  instance->listen([&app](Handover handover) {
    app.on_second_start(handover.args, handover.working_dir);
  });

  if (auto ready = app.setup(); !ready) return fatal(start_failure_text(ready.error()));
  // Declared outside the block so that the probe lives until the loop has ended. It gets a
  // function rather than a pointer because main_window() answers null once that window is gone.
  std::unique_ptr<SnapshotProbe> probe;
  if constexpr (build::test_hooks) {
    probe = std::make_unique<SnapshotProbe>(*data_dir, [&shell] { return shell.main_window(); });
  }
  return shell.run();
}

}  // namespace orvanta::linux_shell
