/*
 * Finds helper programs on PATH and hands a downloaded package to a detached installer process.
 * DebInstaller::install looks up pkexec first, renames the package, then starts the helper with
 * the read end of a pipe as its input. The write end stays in release_fd_, and the helper goes on
 * once that end closes, through the destructor or the end of the process. A step that fails after
 * the rename restores the old file name.
 */
#include "shells/linux/installer_deb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/names.h"
#include "shells/linux/program_path.h"
#include "shells/linux/spawn.h"
#include "update/deb_install.h"

namespace orvanta::linux_shell {

Result<std::filesystem::path> find_program(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "";
  while (!folders.empty()) {
    // For "/usr/bin:/bin" the first pass takes "/usr/bin" and leaves "/bin"; the next finds no
    // colon, takes the rest and empties the list, which ends the loop.
    const auto colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    // An empty entry would mean the current folder: never a place to take a privileged
    // helper from.
    if (folder.empty() || folder.front() != '/') continue;
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    struct stat info {};
    // stat follows symbolic links, so a link to a program counts; the regular-file test rules out
    // folders, which often carry the execute bit too.
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return fail("installer", std::string(name) + " is not installed");
}

DebInstaller::DebInstaller(std::filesystem::path package_root, std::filesystem::path program)
    : package_root_(std::move(package_root)), program_(std::move(program)) {}

DebInstaller::~DebInstaller() = default;

Result<std::unique_ptr<DebInstaller>> DebInstaller::for_running_program(
    const std::filesystem::path& data_dir) {
  auto program = running_executable();
  if (!program) return std::unexpected(program.error());
  return std::make_unique<DebInstaller>(data_dir / "updates", std::move(*program));
}

Status DebInstaller::install(const std::filesystem::path& package,
                             const std::vector<std::string>& restart_args) {
  // Set only at the very end of a successful call, so a failed attempt can be repeated.
  if (release_fd_) return fail("installer", "an installation has already been started");
  auto pkexec = find_program("pkexec");
  if (!pkexec) return std::unexpected(pkexec.error());
  // In the package's own private folder, where nothing else is and nobody else can reach.
  const std::filesystem::path deb =
      package.parent_path() / ("orvanta-studio-update" + std::string(update::deb_suffix));
  if (::rename(package.c_str(), deb.c_str()) != 0)
    return fail("installer",
                "cannot name the package " + deb.string() + ": " + std::strerror(errno));
  // On any failure below the package goes back under the name its owner knows.
  auto give_back = [&] { ::rename(deb.c_str(), package.c_str()); };

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    // Copied before give_back, whose rename may overwrite errno.
    const std::string reason = std::strerror(errno);
    give_back();
    return fail("installer", "cannot make a pipe: " + reason);
  }
  UniqueFd read_end(pipe_fds[0]);
  UniqueFd write_end(pipe_fds[1]);
  // Detached: the helper outlives this process, which it waits for.
  auto helper = spawn_program(update::deb_install_command(*pkexec, deb, program_, restart_args),
                              {.input = read_end.get(), .new_session = true});
  read_end.reset();
  if (!helper) {
    give_back();
    return fail("installer",
                std::string("cannot start the installer: ") + std::strerror(helper.error()));
  }
  // Close-on-exec keeps the write end out of the helper, so this is the copy whose closing gives
  // it end of file.
  release_fd_ = std::move(write_end);
  return {};
}

}  // namespace orvanta::linux_shell
