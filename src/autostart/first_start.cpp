#include "autostart/first_start.h"

#include <filesystem>
#include <string>

#include "base/log.h"
#include "base/mark_once.h"

namespace orvanta {

bool switch_autostart_on_first_start(Folders& folders, Autostart& autostart) {
  if (!mark_once(folders, autostart_marker)) return false;
  logged("autostart", "switching on at the first start", autostart.enable());
  return true;
}

void take_back_first_start(Folders& folders, Autostart& autostart) {
  logged("autostart", "switching off after a failed first start", autostart.disable());
  auto dir = folders.data_dir();
  if (!dir) return;
  std::error_code error;
  if (!std::filesystem::remove(*dir / std::filesystem::path(std::string(autostart_marker)),
                               error) &&
      error) {
    log_failure("autostart", "removing the first start's marker", Error{"file", error.message()});
  }
}

}  // namespace orvanta
