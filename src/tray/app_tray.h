// The tray icon "main": its menu (open, start with the session, quit) and the handlers for
// menu activations and clicks on the icon. Built once at start-up; lives as long as the application.
#pragma once

#include <memory>
#include <string_view>

#include "base/names.h"
#include "base/quit.h"
#include "ports/app_events.h"
#include "ports/autostart.h"
#include "ports/error.h"
#include "ports/window_shell.h"

namespace orvanta {

namespace tray_item {
inline constexpr std::string_view open = "open";
inline constexpr std::string_view autostart = "autostart";
inline constexpr std::string_view quit = "quit";
}  // namespace tray_item

class AppTray {
 public:
  // Reads the autostart state once for the check mark (a failed read leaves it clear) and
  // creates the tray icon. A failure to create the icon is returned: the start fails with it.
  static Result<std::unique_ptr<AppTray>> create(Quitting& quitting, WindowShell& window_shell,
                                                 Autostart& autostart);

  // Every menu activation, by item id. Unknown ids change nothing.
  void on_menu(std::string_view item_id);
  // Every event of the icon; the release of the left button over it shows the main window.
  void on_event(const TrayEvent& event);

 private:
  AppTray(Quitting& quitting, WindowShell& window_shell, Autostart& autostart, Tray& tray)
      : quitting_(quitting), window_shell_(window_shell), autostart_(autostart), tray_(tray) {}

  void toggle_autostart();

  Quitting& quitting_;
  WindowShell& window_shell_;
  Autostart& autostart_;
  Tray& tray_;
};

}  // namespace orvanta
