// Workaround: libayatana-appindicator3 (0.5.x) gives the application no way to hear a click on
// its icon. It answers the StatusNotifierItem "Activate" call (the host's primary activation,
// usually a left click) with a warning on stderr and nothing else, and its own
// "SecondaryActivate" (middle click) only re-activates a menu item. We therefore answer those
// calls ourselves, with a filter on the session bus in front of the library's object.
// Delete this unit when the indicator library reports activations to the application
// (libayatana-appindicator-glib's "activate" and "secondary-activate" signals are that).
// https://www.freedesktop.org/wiki/Specifications/StatusNotifierItem/StatusNotifierItem/
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "shells/linux/gobject_ptr.h"

namespace orvanta::linux_shell {

class SniActivation {
 public:
  // Answers Activate, SecondaryActivate (and Ayatana's XAyatanaSecondaryActivate) for the item
  // at `object_path`, and runs `on_activate` for each on the default main context. Also
  // answers ProvideXdgActivationToken, which the library would otherwise warn about. Returns
  // nothing without a session bus (`bus` null).
  static std::unique_ptr<SniActivation> install(GDBusConnection* bus, std::string object_path,
                                                std::function<void()> on_activate);
  ~SniActivation();
  SniActivation(const SniActivation&) = delete;
  SniActivation& operator=(const SniActivation&) = delete;

 private:
  struct Relay;
  SniActivation() = default;
  static GDBusMessage* filter(GDBusConnection* bus, GDBusMessage* message, gboolean incoming,
                              gpointer relay);

  GObjectPtr<GDBusConnection> bus_;
  std::shared_ptr<Relay> relay_;
  guint filter_id_ = 0;
};

// The object path libayatana-appindicator3 exports an indicator with the id `indicator_id` at.
std::string appindicator_object_path(const std::string& indicator_id);

}  // namespace orvanta::linux_shell
