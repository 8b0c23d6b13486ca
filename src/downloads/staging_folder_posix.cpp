// The hold is an exclusive flock on the open folder: the kernel drops it when the process ends,
// crash or not, so a folder nobody holds belongs to no live run.
#include "downloads/staging_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <utility>

#include "base/file_descriptor.h"

namespace orvanta {
namespace {

// The folder at `path` itself (never a link's target), held exclusively; -1 when it is held
// already or cannot be opened.
int open_and_hold(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return -1;
  return fd.release();
}

}  // namespace

std::optional<HeldFolder> HeldFolder::make(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0) return std::nullopt;  // taken, even by a dangling link
  const int fd = open_and_hold(folder);
  // A start clearing abandoned folders may hold it (and remove it) between the two steps: the
  // name is then given up; the start, or the next one, clears the empty folder.
  if (fd < 0) return std::nullopt;
  HeldFolder held(folder, fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_nlink == 0) return std::nullopt;  // removed meanwhile
  // Only the user may look into a download while it is written, whatever the umask left.
  if (::fchmod(fd, 0700) != 0) return std::nullopt;
  return held;
}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, -1)) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  if (this != &other) {
    let_go();
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

HeldFolder::~HeldFolder() { let_go(); }

void HeldFolder::let_go() {
  if (handle_ >= 0) ::close(static_cast<int>(std::exchange(handle_, -1)));
}

void HeldFolder::remove() {
  // Removed while still held, so no start takes the name for abandoned in between.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  let_go();
}

bool clear_if_abandoned(const std::filesystem::path& folder) {
  const FileDescriptor held(open_and_hold(folder));
  // rmdir takes only an empty folder, and never through a link.
  return held.valid() && ::rmdir(folder.c_str()) == 0;
}

}  // namespace orvanta
