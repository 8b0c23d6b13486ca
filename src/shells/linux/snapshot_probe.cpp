/*
 * Turns the appearance of a request file in a watched folder into a picture of the window. The
 * constructor attaches a GIO monitor, on_changed filters its events and starts the snapshot, and
 * the snapshot's callback publishes the result.
 */
#include "shells/linux/snapshot_probe.h"

#include <cstdio>

namespace orvanta::linux_shell {

SnapshotProbe::SnapshotProbe(std::filesystem::path dir, std::function<WebWindow*()> main_window)
    : dir_(std::move(dir)), main_window_(std::move(main_window)) {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  GObjectPtr<GFile> folder(g_file_new_for_path(dir_.c_str()));
  monitor_.reset(g_file_monitor_directory(folder.get(), G_FILE_MONITOR_NONE, nullptr, nullptr));
  if (monitor_) g_signal_connect(monitor_.get(), "changed", G_CALLBACK(on_changed), this);
}

SnapshotProbe::~SnapshotProbe() {
  // The handler was connected with a raw pointer to this object, so it must not outlive it.
  if (monitor_) g_signal_handlers_disconnect_by_data(monitor_.get(), this);
}

void SnapshotProbe::on_changed(GFileMonitor*, GFile* file, GFile*, GFileMonitorEvent event,
                               gpointer data) {
  auto* self = static_cast<SnapshotProbe*>(data);
  if (event != G_FILE_MONITOR_EVENT_CREATED) return;
  GCharPtr name(g_file_get_basename(file));
  if (!name || std::string_view(name.get()) != "snapshot.request") return;
  std::error_code ec;
  std::filesystem::remove(self->dir_ / "snapshot.request", ec);
  WebWindow* window = self->main_window_();
  if (!window) return;
  const auto temp = self->dir_ / "snapshot.png.tmp";
  const auto done = self->dir_ / "snapshot.png";
  // The callback captures the two paths by value and not the probe. Renaming only on success keeps
  // a partly written image from showing up under the final name.
  window->snapshot(temp.string(), [temp, done](bool ok) {
    if (ok) std::rename(temp.c_str(), done.c_str());
  });
}

}  // namespace orvanta::linux_shell
