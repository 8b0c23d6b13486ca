#include "autostart/first_start.h"

#include "base/log.h"
#include "base/mark_once.h"

namespace orvanta {

void switch_autostart_on_first_start(Folders& folders, Autostart& autostart) {
  if (mark_once(folders, autostart_marker)) logged("autostart", "switching on at the first start", autostart.enable());
}

}  // namespace orvanta
