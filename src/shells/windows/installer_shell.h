// The update installer on Windows: the verified package goes to a file of its own in a new
// folder under the user's temporary folder, and the system shell starts it ("open", window
// shown): an NSIS installer itself, an MSI package through msiexec. The shell, not
// CreateProcess, so that an installer that needs administrator rights gets the elevation
// prompt. Nothing waits for the installer. Like every shell execution, it needs COM on the
// calling thread.
#pragma once

#include <filesystem>

#include "ports/installer.h"

namespace orvanta::windows_shell {

class ShellInstaller final : public Installer {
 public:
  // The user's temporary folder and the system's Windows folder.
  ShellInstaller();
  // Packages go below `temp_root`; msiexec is taken from `windows_dir`\System32.
  ShellInstaller(std::filesystem::path temp_root, std::filesystem::path windows_dir);

  // The package's kind is read from its bytes; a package of neither kind is refused before
  // anything is written.
  Status install(std::span<const std::uint8_t> package,
                 const std::vector<std::string>& restart_args) override;

 private:
  std::filesystem::path temp_root_;
  std::filesystem::path windows_dir_;
};

}  // namespace orvanta::windows_shell
