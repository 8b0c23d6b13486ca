// Starting with the desktop session through an XDG autostart entry:
// $XDG_CONFIG_HOME/autostart/<identifier>.desktop, whose Exec line starts the running program
// with the launch arguments ("--hidden"). The file is the only record of the state; every
// question reads it again.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ports/autostart.h"

namespace orvanta::linux_shell {

class XdgAutostart final : public Autostart {
 public:
  XdgAutostart(std::string identifier, std::string product_name, std::filesystem::path program,
               std::vector<std::string> arguments);

  // The entry for the program running now; fails when its path cannot be determined.
  static Result<std::unique_ptr<XdgAutostart>> for_running_program(
      std::string identifier, std::string product_name, std::vector<std::string> arguments);

  // On when the entry exists, is not marked Hidden=true (the autostart spec's "deleted") and
  // does not say X-GNOME-Autostart-enabled=false (switched off in GNOME's settings).
  Result<bool> is_enabled() override;
  Status enable() override;
  Status disable() override;

  // The entry's path, looked up again from the environment on every call.
  Result<std::filesystem::path> entry_path() const;
  // The whole entry as it is written.
  std::string entry_text() const;

 private:
  std::string identifier_;
  std::string product_name_;
  std::filesystem::path program_;
  std::vector<std::string> arguments_;
};

}  // namespace orvanta::linux_shell
