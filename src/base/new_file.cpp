#include "base/new_file.h"

#include <fcntl.h>

#include <algorithm>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <cerrno>
#include <unistd.h>
#endif

namespace orvanta {
namespace {

#ifdef _WIN32
int open_new(const std::filesystem::path& path) {
  return ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

// The CRT writes at most an unsigned int at a time.
bool write_all(int fd, std::string_view content) {
  for (std::size_t done = 0; done < content.size();) {
    const auto chunk = static_cast<unsigned>(std::min<std::size_t>(content.size() - done, 1 << 20));
    const int n = ::_write(fd, content.data() + done, chunk);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool flush_to_disk(int fd) { return ::_commit(fd) == 0; }  // FlushFileBuffers underneath
bool close_file(int fd) { return ::_close(fd) == 0; }
#else
// Readable by the owner alone: these files are the user's own state and settings, and a home
// folder open to other local users must not open them too.
int open_new(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

bool write_all(int fd, std::string_view content) {
  for (std::size_t done = 0; done < content.size();) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool flush_to_disk(int fd) { return ::fsync(fd) == 0; }
// close() can report a write the file system deferred, so it decides too.
bool close_file(int fd) { return ::close(fd) == 0; }
#endif

}  // namespace

bool create_new_file(const std::filesystem::path& path, std::string_view content, Sync sync) {
  const int fd = open_new(path);
  if (fd < 0) return false;  // something is there already (never ours to remove), or no folder
  const bool written = write_all(fd, content);
  const bool synced = written && (sync == Sync::none || flush_to_disk(fd));
  const bool closed = close_file(fd);
  if (written && synced && closed) return true;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return false;
}

}  // namespace orvanta
