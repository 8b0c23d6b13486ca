#include "base/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "base/file_descriptor.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace orvanta {
namespace {

std::unexpected<Error> failure(std::string_view code, const std::filesystem::path& path) {
  return fail(std::string(code), std::string(code) + ": " + path.string());
}

#ifdef _WIN32
// The CRT's open fails on a folder, and the file system holds no FIFOs (pipes live in their own
// namespace, whose open never waits for a writer), so open, fstat and read are enough here.
int open_for_reading(const std::filesystem::path& path) {
  return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
bool stat_regular(int fd, std::uint64_t& size) {
  struct _stat64 st {};
  if (::_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return false;
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}
long long read_some(int fd, char* buffer, std::size_t size) {
  return ::_read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 20)));
}
bool is_missing(int error) { return error == ENOENT; }
#else
// Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer; the
// kind is then checked on the open file itself, so nothing can be swapped in between.
int open_for_reading(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
bool stat_regular(int fd, std::uint64_t& size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}
long long read_some(int fd, char* buffer, std::size_t size) { return ::read(fd, buffer, size); }
// A file name under something that is not a folder is no file either.
bool is_missing(int error) { return error == ENOENT || error == ENOTDIR; }
#endif

}  // namespace

Result<std::string> read_small_file(const std::filesystem::path& path, std::size_t max_bytes) {
  try {
    const FileDescriptor fd(open_for_reading(path));
    if (!fd.valid()) {
      const int error = errno;
      if (is_missing(error)) return failure(small_file::missing, path);
      // Windows answers a folder with "access denied"; it is still not a file.
      std::error_code ec;
      if (std::filesystem::is_directory(path, ec)) return failure(small_file::not_a_file, path);
      return failure(small_file::unreadable, path);
    }
    std::uint64_t size = 0;
    if (!stat_regular(fd.get(), size)) return failure(small_file::not_a_file, path);
    if (size > max_bytes) return failure(small_file::too_large, path);
    // The buffer starts at the size the system gave and grows to one byte past the cap, so a
    // file that grows while it is read is noticed rather than cut.
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t done = 0;
    for (;;) {
      if (done == text.size()) {
        if (done > max_bytes) break;
        text.resize(std::min(max_bytes + 1, text.size() * 2));
      }
      const long long n = read_some(fd.get(), text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return failure(small_file::unreadable, path);
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done > max_bytes) return failure(small_file::too_large, path);
    text.resize(done);
    return text;
  } catch (...) {
    // Only the allocation can throw here; a cap too large for memory is not a file we read.
    return failure(small_file::unreadable, path);
  }
}

}  // namespace orvanta
