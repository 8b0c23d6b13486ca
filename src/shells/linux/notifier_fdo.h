// Desktop notifications through org.freedesktop.Notifications on the session bus. Every call
// is asynchronous: a missing or hung notification server never blocks the loop, and its
// failures are dropped.
#pragma once

#include <gio/gio.h>

#include <string>

#include "shells/linux/gobject_ptr.h"
#include "ports/notifier.h"

namespace orvanta::linux_shell {

class FdoNotifier final : public Notifier {
 public:
  // How the server attributes our notifications: the application's name, its icon (a theme
  // name or a file path) and its desktop entry id (the identifier, without ".desktop").
  struct Attribution {
    std::string app_name;
    std::string app_icon;
    std::string desktop_entry;
  };

  // `bus` is the session bus, or null without one; it outlives the notifier.
  FdoNotifier(Attribution attribution, GDBusConnection* bus);
  ~FdoNotifier() override;
  FdoNotifier(const FdoNotifier&) = delete;
  FdoNotifier& operator=(const FdoNotifier&) = delete;

  // Hands the notification to the server; fails only without a session bus.
  Status show(const Notification& notification) override;

 private:
  static void on_capabilities(GObject* bus, GAsyncResult* result, gpointer self);

  Attribution attribution_;
  GDBusConnection* bus_;
  GObjectPtr<GCancellable> cancellable_;
  // Until the server says otherwise, assume it reads markup: escaping for a server that does
  // not costs a visible "&amp;", not escaping for one that does can hide text.
  bool body_markup_ = true;
};

}  // namespace orvanta::linux_shell
