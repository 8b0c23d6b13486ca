/*
 * Supplies the description the main window is created from and brings that window forward, finding
 * it by the same label the description gives it.
 */
#include "app/main_window.h"

#include "build_config.h"
#include "pages/assets.h"

namespace orvanta {

MainWindowSpec main_window_spec(bool start_hidden) {
  return MainWindowSpec{
      .label = std::string(main_window_label),
      .title = std::string(build::product_name),
      .width = 1320,
      .height = 840,
      .min_width = 980,
      .min_height = 620,
      .background_rgba = 0x161618FF,
      .visible = !start_hidden,
      .start_page = "index.html",
      .page_script = std::string(pages::page_script()),
  };
}

void show_main_window(WindowShell& shell) {
  // Looked up on every call, so no pointer is kept that could outlive the window.
  Window* window = shell.find_window(main_window_label);
  if (!window) return;
  (void)window->unminimise();
  (void)window->show();
  (void)window->focus();
}

}  // namespace orvanta
