// The task-bar count on Linux: docks and panels (Dash to Dock, Plank, KDE's task manager and
// others) listen for com.canonical.Unity.LauncherEntry "Update" signals on the session bus and
// show the count on the launcher of the matching desktop file.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <string>

#include "platform/error.h"
#include "platform/linux/gobject_ptr.h"

namespace orvanta::linux_shell {

class LauncherEntry {
 public:
  // `desktop_id` names the desktop file the docks know the application by, e.g.
  // "art.velkaro.studio.desktop".
  explicit LauncherEntry(const std::string& desktop_id);

  // Announces `count`; 0 hides it. Emitting a signal only queues a message: it never blocks.
  Status update(std::uint32_t count);

 private:
  std::string app_uri_;
  std::string object_path_;
  GObjectPtr<GDBusConnection> bus_;
};

}  // namespace orvanta::linux_shell
