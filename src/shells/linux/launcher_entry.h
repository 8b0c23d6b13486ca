// The task-bar count on Linux: docks and panels (Dash to Dock, Plank, KDE's task manager and
// others) listen for com.canonical.Unity.LauncherEntry "Update" signals on the session bus and
// show the count on the launcher of the matching desktop file.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <string>

#include "ports/error.h"
#include "shells/linux/gobject_ptr.h"

namespace orvanta::linux_shell {

class LauncherEntry {
 public:
  // `desktop_id` names the desktop file the docks know the application by, e.g.
  // "art.velkaro.studio.desktop".
  // `bus` is the session bus, or null without one; it outlives the entry.
  LauncherEntry(const std::string& desktop_id, GDBusConnection* bus);
  ~LauncherEntry();
  LauncherEntry(const LauncherEntry&) = delete;
  LauncherEntry& operator=(const LauncherEntry&) = delete;

  // Announces `count`; 0 hides it. Like the tray icon, the count goes out at most once a frame
  // and the last one wins, so a storm of counts does not flood the bus. Fails only without a
  // session bus.
  Status update(std::uint32_t count);

 private:
  void emit();

  std::string app_uri_;
  std::string object_path_;
  GDBusConnection* bus_;
  std::uint32_t pending_ = 0;
  GSourceId emit_source_;
};

}  // namespace orvanta::linux_shell
