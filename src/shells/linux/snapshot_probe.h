// Test builds only: takes a snapshot of the main window's web view when asked, so end-to-end
// tests and the smoke run can look at what a person would see. Asked by creating the file
// "snapshot.request" in the data folder; answered with "snapshot.png" there. (Not a signal:
// WebKit's garbage collector suspends threads with SIGUSR1, and taking over either user signal
// would risk its collections.)
#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <functional>

#include "shells/linux/gobject_ptr.h"
#include "shells/linux/web_window.h"

namespace orvanta::linux_shell {

class SnapshotProbe {
 public:
  SnapshotProbe(std::filesystem::path dir, std::function<WebWindow*()> main_window);
  ~SnapshotProbe();

 private:
  static void on_changed(GFileMonitor*, GFile* file, GFile*, GFileMonitorEvent event,
                         gpointer self);

  std::filesystem::path dir_;
  std::function<WebWindow*()> main_window_;
  GObjectPtr<GFileMonitor> monitor_;
};

}  // namespace orvanta::linux_shell
