#include "tray/close_to_tray.h"

#include "base/log.h"
#include "base/main_window.h"
#include "base/names.h"
#include "base/mark_once.h"
#include "base/text_direction.h"
#include "tray/tray_texts.h"

namespace orvanta {

bool CloseToTray::on_close_requested(std::string_view label) {
  if (label != names::main_window) return false;
  if (quitting_.begun()) return false;

  // Without a tray area to bring a hidden window back from, closing the window is the only
  // way out: it quits, with everything saved as on any quit.
  Tray* tray = window_shell_.find_tray(names::main_tray);
  if (!tray || !tray->has_host()) {
    quitting_.quit();
    return false;
  }
  Window* window = window_shell_.find_window(names::main_window);
  if (!window) return true;
  logged("tray", "hiding the window", window->hide());
  if (mark_once(folders_, tray_hint_marker)) {
    // The title is an Arabic sentence whose first word is the Latin product name: left alone,
    // a notice server would lay it out left to right with the name on the wrong side.
    const TextDirection hint_direction = first_strong_direction(tray_texts::hint_body);
    logged(
        "tray", "the first hint",
        notifier_.show(Notification{
            .title = with_paragraph_direction(
                std::string(names::product_name) + std::string(tray_texts::hint_title_after_name),
                hint_direction),
            .body = with_paragraph_direction(std::string(tray_texts::hint_body), hint_direction)}));
  }
  return true;
}

}  // namespace orvanta
