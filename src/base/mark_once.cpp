#include "base/mark_once.h"

#include <fcntl.h>

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <cerrno>
#include <unistd.h>
#endif

#include "base/private_folder.h"

namespace orvanta {
namespace {

bool is_bare_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos;
}

// Creates `path` only if nothing exists there, writes `byte` and closes it. The exclusive flag
// makes the existence check and the creation one step of the file system.
bool create_exclusive(const std::filesystem::path& path, char byte) {
#ifdef _WIN32
  const int fd = ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                          _S_IREAD | _S_IWRITE);
  if (fd < 0) return false;
  const bool written = ::_write(fd, &byte, 1) == 1;
  const bool closed = ::_close(fd) == 0;
  if (written && closed) return true;
  ::_wunlink(path.c_str());
  return false;
#else
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ssize_t n;
  do {
    n = ::write(fd, &byte, 1);
  } while (n < 0 && errno == EINTR);
  // close() can report a write the file system deferred, so it decides too.
  const bool closed = ::close(fd) == 0;
  if (n == 1 && closed) return true;
  ::unlink(path.c_str());
  return false;
#endif
}

}  // namespace

bool mark_once(Folders& folders, std::string_view name) {
  if (!is_bare_file_name(name)) return false;
  auto dir = folders.data_dir();
  if (!dir) return false;
  (void)make_private_folder(*dir);  // a folder that cannot be made fails at the creation below
  return create_exclusive(*dir / std::filesystem::path(std::string(name)), '1');
}

}  // namespace orvanta
