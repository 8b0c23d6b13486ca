// The update installer on Windows: the verified package waits in a folder of its own below
// "updates" in the local application data folder, is named for its kind there, and the system
// shell starts it ("open", window shown): an NSIS installer itself, an MSI package through
// msiexec. The shell, not
// CreateProcess, so that an installer that needs administrator rights gets the elevation
// prompt. Nothing waits for the installer. Like every shell execution, it needs COM on the
// calling thread.
#pragma once

#include <filesystem>

#include "ports/installer.h"

namespace orvanta::windows_shell {

class ShellInstaller final : public Installer {
 public:
  // Packages go below `package_root`; msiexec is taken from the system's Windows folder, or
  // from `windows_dir`\System32 when given.
  explicit ShellInstaller(std::filesystem::path package_root,
                          std::filesystem::path windows_dir = {});

  Result<std::filesystem::path> package_folder() override { return package_root_; }
  // The package's kind is read from its first bytes, and the file renamed to it in its folder
  // (".exe" or ".msi"); a package of neither kind is refused before anything runs.
  Status install(const std::filesystem::path& package,
                 const std::vector<std::string>& restart_args) override;

 private:
  std::filesystem::path package_root_;
  std::filesystem::path windows_dir_;
};

}  // namespace orvanta::windows_shell
