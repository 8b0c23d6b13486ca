// The update installer on Linux: the verified .deb goes to a private temporary file and a
// detached helper installs it through pkexec and apt-get once this process has ended, then
// starts the application again (the helper's script and the reasons are in the update core).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ports/installer.h"
#include "shells/linux/unique_fd.h"

namespace orvanta::linux_shell {

// Writes `bytes` to a new file "<stem>XXXXXX<suffix>" in a new folder under `root`. The folder is
// made by mkdtemp (mode 0700) and the file by mkstemps (created exclusively, mode 0600), so no
// other user can read, replace or plant either, whatever `root` is. On failure (disk full, no
// permission) nothing is left behind.
Result<std::filesystem::path> write_private_file(const std::filesystem::path& root,
                                                 std::string_view stem, std::string_view suffix,
                                                 std::span<const std::uint8_t> bytes);

// The first executable file called `name` in the folders of the PATH variable.
Result<std::filesystem::path> find_program(std::string_view name);

class DebInstaller final : public Installer {
 public:
  // `program` is started again after the installation (normally the running executable).
  DebInstaller(std::filesystem::path temp_root, std::filesystem::path program);
  // Lets a started helper go on: it waits for this (or for the end of the process, whichever
  // comes first). Destroy it after everything that must be gone before the installation and
  // the restart, such as the single-instance lock.
  ~DebInstaller() override;
  DebInstaller(const DebInstaller&) = delete;
  DebInstaller& operator=(const DebInstaller&) = delete;

  // The installer for this process: the system's temporary folder, the running executable.
  static Result<std::unique_ptr<DebInstaller>> for_running_program();

  Status install(std::span<const std::uint8_t> package,
                 const std::vector<std::string>& restart_args) override;

 private:
  std::filesystem::path temp_root_;
  std::filesystem::path program_;
  UniqueFd release_fd_;  // the pipe end whose closing lets the helper start
};

}  // namespace orvanta::linux_shell
