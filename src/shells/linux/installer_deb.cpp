#include "shells/linux/installer_deb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/names.h"
#include "shells/linux/program_path.h"
#include "shells/linux/spawn.h"
#include "update/deb_install.h"

namespace orvanta::linux_shell {
namespace {

Status write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("installer", std::string("cannot write the package: ") + std::strerror(errno));
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

void remove_private_file(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  std::filesystem::remove(file.parent_path(), ignored);
}

}  // namespace

Result<std::filesystem::path> write_private_file(const std::filesystem::path& root,
                                                 std::string_view stem, std::string_view suffix,
                                                 std::span<const std::uint8_t> bytes) {
  std::string folder = (root / (std::string(names::update_folder_prefix) + "XXXXXX")).string();
  if (!::mkdtemp(folder.data())) {
    return fail("installer", "cannot make a private folder in " + root.string() + ": " + std::strerror(errno));
  }
  std::string file = folder + "/" + std::string(stem) + "XXXXXX" + std::string(suffix);
  UniqueFd fd(::mkstemps(file.data(), static_cast<int>(suffix.size())));
  if (!fd) {
    const std::string reason = std::strerror(errno);
    ::rmdir(folder.c_str());
    return fail("installer", "cannot create the package file: " + reason);
  }
  Status written = write_all(fd.get(), bytes);
  if (fd.close() != 0 && written) written = fail("installer", std::string("cannot write the package: ") + std::strerror(errno));
  if (!written) {
    remove_private_file(file);
    return std::unexpected(written.error());
  }
  return std::filesystem::path(file);
}

Result<std::filesystem::path> find_program(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "";
  while (!folders.empty()) {
    const auto colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    // An empty entry would mean the current folder: never a place to take a privileged
    // helper from.
    if (folder.empty() || folder.front() != '/') continue;
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return fail("installer", std::string(name) + " is not installed");
}

DebInstaller::DebInstaller(std::filesystem::path temp_root, std::filesystem::path program)
    : temp_root_(std::move(temp_root)), program_(std::move(program)) {}

DebInstaller::~DebInstaller() = default;

Result<std::unique_ptr<DebInstaller>> DebInstaller::for_running_program() {
  auto program = running_executable();
  if (!program) return std::unexpected(program.error());
  std::error_code error;
  auto temp = std::filesystem::temp_directory_path(error);
  if (error) temp = "/tmp";
  return std::make_unique<DebInstaller>(std::move(temp), std::move(*program));
}

Status DebInstaller::install(std::span<const std::uint8_t> package,
                             const std::vector<std::string>& restart_args) {
  if (release_fd_) return fail("installer", "an installation has already been started");
  auto pkexec = find_program("pkexec");
  if (!pkexec) return std::unexpected(pkexec.error());
  auto file = write_private_file(temp_root_, "orvanta-studio-", update::deb_suffix, package);
  if (!file) return std::unexpected(file.error());

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    remove_private_file(*file);
    return fail("installer", std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  UniqueFd read_end(pipe_fds[0]);
  UniqueFd write_end(pipe_fds[1]);
  // Detached: the helper outlives this process, which it waits for.
  auto helper = spawn_program(update::deb_install_command(*pkexec, *file, program_, restart_args),
                              {.input = read_end.get(), .new_session = true});
  read_end.reset();
  if (!helper) {
    remove_private_file(*file);
    return fail("installer", std::string("cannot start the installer: ") + std::strerror(helper.error()));
  }
  release_fd_ = std::move(write_end);
  return {};
}

}  // namespace orvanta::linux_shell
