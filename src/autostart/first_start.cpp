#include "autostart/first_start.h"

#include "base/mark_once.h"

namespace orvanta {

void switch_autostart_on_first_start(Folders& folders, Autostart& autostart) {
  if (mark_once(folders, autostart_marker)) (void)autostart.enable();
}

}  // namespace orvanta
