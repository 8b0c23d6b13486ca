#include "base/private_folder.h"

#include <system_error>

#include "base/file_descriptor.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace orvanta {

Status make_private_folder(const std::filesystem::path& dir) {
  std::error_code ec;
#ifdef _WIN32
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail("folder", "cannot create " + dir.string() + ": " + ec.message());
  return {};
#else
  // The parents are the desktop's (~/.local/share); only the last folder is ours to make private.
  if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), ec);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail("folder", "cannot create " + dir.string());
  }
  // Tightened through the open folder itself, never through a link planted at its name.
  const FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return fail("folder", "cannot open " + dir.string());
  struct stat st {};
  bool done = ::fstat(fd.get(), &st) == 0;
  if (done && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) {
    done = ::fchmod(fd.get(), st.st_mode & 07700) == 0;
  }
  if (!done) return fail("folder", "cannot make " + dir.string() + " private");
  return {};
#endif
}

}  // namespace orvanta
