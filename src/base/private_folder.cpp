#include "base/private_folder.h"

#include <system_error>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#endif

namespace orvanta {

#ifdef _WIN32

Status make_private_folder(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail("folder", "cannot create " + dir.string() + ": " + ec.message());
  return {};
}

#else

namespace {

// No profile of ours is nested deeper than this; a deeper tree is someone else's doing, and the
// walk stops there rather than run out of descriptors.
constexpr int deepest_walk = 32;

// The owner's bits (and the set-id and sticky bits) of a mode, without any group or other access.
constexpr mode_t owner_only = 07700;

// A POSIX default access list in the kernel's extended-attribute form (version 2, entries of tag,
// permissions and id): the owner may do anything, the group and others nothing. New files and
// folders in a folder carrying it take their modes from it rather than from the umask, and new
// folders carry it on.
constexpr unsigned char owner_alone_acl[] = {
    2,    0, 0, 0,                          // version
    0x01, 0, 7, 0, 0xff, 0xff, 0xff, 0xff,  // the owner: read, write, search
    0x04, 0, 0, 0, 0xff, 0xff, 0xff, 0xff,  // the owning group: nothing
    0x20, 0, 0, 0, 0xff, 0xff, 0xff, 0xff,  // others: nothing
};
constexpr const char* default_acl_name = "system.posix_acl_default";

bool keeps_new_entries_private(int dir_fd) {
  unsigned char present[sizeof owner_alone_acl + 1];
  const ssize_t n = ::fgetxattr(dir_fd, default_acl_name, present, sizeof present);
  return n == sizeof owner_alone_acl &&
         std::memcmp(present, owner_alone_acl, sizeof owner_alone_acl) == 0;
}

void keep_new_entries_private(int dir_fd) {
  if (keeps_new_entries_private(dir_fd)) return;
  // A file system without access lists refuses; the folder's own 0700 still keeps others out.
  (void)::fsetxattr(dir_fd, default_acl_name, owner_alone_acl, sizeof owner_alone_acl, 0);
}

bool tighten(int fd, const struct stat& st) {
  if ((st.st_mode & 077) == 0) return true;
  return ::fchmod(fd, st.st_mode & owner_only) == 0;
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// Everything below the open folder `dir_fd`, entry by entry; an entry that cannot be reached or
// changed is left as it is (the rest still counts). The folder's own access list comes last, so
// a folder that has it was walked whole.
void tighten_below(int dir_fd, uid_t owner, int depth) {
  const int listing_fd = ::dup(dir_fd);
  if (listing_fd < 0) return;
  std::unique_ptr<DIR, DirCloser> listing(::fdopendir(listing_fd));
  if (!listing) {
    ::close(listing_fd);
    return;
  }
  while (const dirent* entry = ::readdir(listing.get())) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    struct stat st {};
    if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != owner) continue;
    if (S_ISLNK(st.st_mode)) continue;  // a link's own mode means nothing, and it is never followed
    if (S_ISDIR(st.st_mode)) {
      const FileDescriptor sub(
          ::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!sub.valid()) continue;
      (void)tighten(sub.get(), st);
      if (depth < deepest_walk) tighten_below(sub.get(), owner, depth + 1);
    } else if ((st.st_mode & 077) != 0) {
      // Changed by name without following a link put there since the look above.
      (void)::fchmodat(dir_fd, name, st.st_mode & owner_only, AT_SYMLINK_NOFOLLOW);
    }
  }
  keep_new_entries_private(dir_fd);
}

}  // namespace

Result<FileDescriptor> open_private_folder(const std::filesystem::path& dir) {
  // The parents are the desktop's (~/.local/share); only the last folder is ours to make private.
  std::error_code ec;
  if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), ec);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail("folder", "cannot create " + dir.string() + ": " + std::strerror(errno));
  }
  // Opened once, following a link at the name on purpose; everything after goes through this
  // descriptor, so what is checked and tightened is the folder the caller then uses.
  FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid())
    return fail("folder", "cannot open " + dir.string() + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail("folder", "cannot examine " + dir.string());
  if (st.st_uid != ::geteuid()) {
    return fail("folder", dir.string() + " belongs to another user, so it cannot be kept private");
  }
  if (!tighten(fd.get(), st)) return fail("folder", "cannot make " + dir.string() + " private");
  return fd;
}

Status make_private_folder(const std::filesystem::path& dir) {
  auto fd = open_private_folder(dir);
  if (!fd) return std::unexpected(fd.error());
  return {};
}

Status make_private_tree(const std::filesystem::path& dir) {
  auto fd = open_private_folder(dir);
  if (!fd) return std::unexpected(fd.error());
  // A tree whose top keeps new entries private was walked whole by an earlier start, and all
  // made in it since inherited the list; the walk, which grows with the engine's cache, is then
  // skipped. Where the file system keeps no access lists, every start walks.
  if (!keeps_new_entries_private(fd->get())) tighten_below(fd->get(), ::geteuid(), 0);
  return {};
}

#endif

}  // namespace orvanta
