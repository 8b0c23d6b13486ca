#include "tray/close_to_tray.h"

#include "app/main_window.h"
#include "tray/mark_once.h"
#include "tray/tray_texts.h"

namespace orvanta {

bool CloseToTray::on_close_requested(std::string_view label) {
  if (label != main_window_label) return false;
  if (shell_.quitting.load()) return false;

  Window* window = window_shell_.find_window(main_window_label);
  if (!window) return true;
  (void)window->hide();
  if (mark_once(folders_, tray_hint_marker)) {
    (void)notifier_.show(Notification{.title = std::string(tray_texts::hint_title),
                                      .body = std::string(tray_texts::hint_body)});
  }
  return true;
}

void switch_autostart_on_first_start(Folders& folders, Autostart& autostart) {
  if (mark_once(folders, autostart_marker)) (void)autostart.enable();
}

}  // namespace orvanta
