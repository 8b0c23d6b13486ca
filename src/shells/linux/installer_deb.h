// The update installer on Linux: the verified .deb waits in a private folder of its own in the
// data folder, and a detached helper installs it through pkexec and apt-get once this process
// has ended, then starts the application again (the helper's script and the reasons are in the
// update core).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ports/installer.h"
#include "shells/linux/unique_fd.h"

namespace orvanta::linux_shell {

// The first executable file called `name` in the folders of the PATH variable.
Result<std::filesystem::path> find_program(std::string_view name);

class DebInstaller final : public Installer {
 public:
  // Packages wait below `package_root`; `program` is started again after the installation
  // (normally the running executable).
  DebInstaller(std::filesystem::path package_root, std::filesystem::path program);
  // Lets a started helper go on: it waits for this (or for the end of the process, whichever
  // comes first). Destroy it after everything that must be gone before the installation and
  // the restart, such as the single-instance lock.
  ~DebInstaller() override;
  DebInstaller(const DebInstaller&) = delete;
  DebInstaller& operator=(const DebInstaller&) = delete;

  // The installer for this process: "updates" in the data folder, the running executable.
  static Result<std::unique_ptr<DebInstaller>> for_running_program(
      const std::filesystem::path& data_dir);

  Result<std::filesystem::path> package_folder() override { return package_root_; }
  // The package is renamed in its folder to end in ".deb" first, or apt-get would take its path
  // for a package name.
  Status install(const std::filesystem::path& package,
                 const std::vector<std::string>& restart_args) override;

 private:
  std::filesystem::path package_root_;
  std::filesystem::path program_;
  UniqueFd release_fd_;  // the pipe end whose closing lets the helper start
};

}  // namespace orvanta::linux_shell
