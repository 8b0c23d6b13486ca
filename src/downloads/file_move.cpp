#include "downloads/file_move.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#endif

namespace orvanta {
namespace {

bool anything_at(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

#ifdef _WIN32

MoveOutcome move_without_replacing(const std::filesystem::path& from,
                                   const std::filesystem::path& to) {
  // The C runtime's rename is MoveFileW, which never replaces an existing name, a link included.
  if (_wrename(from.c_str(), to.c_str()) == 0) return MoveOutcome::moved;
  return anything_at(to) ? MoveOutcome::taken : MoveOutcome::failed;
}

#else

MoveOutcome move_without_replacing(const std::filesystem::path& from,
                                   const std::filesystem::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return MoveOutcome::moved;
  }
  if (errno == EEXIST) return MoveOutcome::taken;
  if (errno != EINVAL && errno != ENOSYS) return MoveOutcome::failed;
  // A file system without the no-replace rename (some network ones): a hard link is made only
  // where no name exists, and never through a link, so it claims the name just as safely.
  std::error_code ec;
  std::filesystem::create_hard_link(from, to, ec);
  if (ec)
    return ec == std::errc::file_exists || anything_at(to) ? MoveOutcome::taken
                                                           : MoveOutcome::failed;
  std::filesystem::remove(from, ec);
  return MoveOutcome::moved;
}

#endif

}  // namespace orvanta
