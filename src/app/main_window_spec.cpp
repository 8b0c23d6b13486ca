/*
 * Fills in the fixed description the main window is created from; only visibility depends on the
 * argument, so a hidden start gets the same window, just not shown.
 */
#include "app/main_window_spec.h"

#include "base/names.h"
#include "pages/assets.h"

namespace orvanta {

MainWindowSpec main_window_spec(bool start_hidden) {
  return MainWindowSpec{
      .label = std::string(names::main_window),
      .title = std::string(names::product_name),
      .width = 1320,
      .height = 840,
      .min_width = 980,
      .min_height = 620,
      .background_rgba = names::window_background_rgba,
      .visible = !start_hidden,
      .start_page = std::string(loader_page),
      .page_script = std::string(pages::page_script()),
  };
}

}  // namespace orvanta
