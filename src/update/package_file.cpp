/*
 * Keeps one package on disk, in a private folder of its own, for as long as its owner object
 * lives. `create` makes the folder and the open file, `write` appends pieces, and `finish` flushes
 * and closes; the file then stays until `remove` or the destructor deletes it with its folder. An
 * `fd_` of -1 means closed and an empty `path_` means nothing is owned, and moves and cleanup rely
 * on both. `remove_package_leftovers` goes by folder name alone and would match a live package
 * too, so it belongs before any `create` in the same root.
 */
#include "update/package_file.h"

#include <fcntl.h>
#include <sodium.h>

#include <algorithm>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <cerrno>
#include <unistd.h>
#endif

#include "base/private_folder.h"

namespace orvanta::update {
namespace {

constexpr std::string_view folder_prefix = "update-";

#ifdef _WIN32
int open_new(const std::filesystem::path& path) {
  // Without _O_BINARY the CRT would expand each '\n' byte to "\r\n" and corrupt the package.
  return ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int write_some(int fd, const std::uint8_t* data, std::size_t size) {
  // The CRT writes at most an unsigned int at a time.
  return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 20)));
}
bool flush_to_disk(int fd) { return ::_commit(fd) == 0; }
bool close_file(int fd) { return ::_close(fd) == 0; }
bool interrupted() { return false; }
#else
int open_new(const std::filesystem::path& path) {
  // O_EXCL refuses a name that already exists, O_CLOEXEC keeps the descriptor out of programs
  // started meanwhile, and 0600 limits the file to its owner.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
}
ssize_t write_some(int fd, const std::uint8_t* data, std::size_t size) {
  return ::write(fd, data, size);
}
bool flush_to_disk(int fd) { return ::fsync(fd) == 0; }
// close() can report a write the file system deferred, so it decides too.
bool close_file(int fd) { return ::close(fd) == 0; }
// Valid only straight after a failed call, before anything else can change errno.
bool interrupted() { return errno == EINTR; }
#endif

std::string random_hex(std::size_t bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  // Room for 16 bytes, so `bytes` must not exceed that. The 8 that `create` asks for give 16
  // digits.
  std::uint8_t raw[16];
  randombytes_buf(raw, bytes);
  std::string out;
  for (std::size_t i = 0; i < bytes; ++i) {
    out += hex[raw[i] >> 4];
    out += hex[raw[i] & 0xf];
  }
  return out;
}

}  // namespace

Result<PackageFile> PackageFile::create(const std::filesystem::path& root) {
  // Has to come before random_hex, which draws from libsodium's generator.
  if (sodium_init() < 0) return fail("file", "the crypto library could not start");
  if (auto made = make_private_folder(root); !made) return std::unexpected(made.error());
  // A name nobody can have guessed, made by this call: create_directory answers false for a
  // folder that was there already, which is never taken as ours.
  const std::filesystem::path folder = root / (std::string(folder_prefix) + random_hex(8));
  std::error_code error;
  if (!std::filesystem::create_directory(folder, error)) {
    return fail("file", "cannot make a folder for the package in " + root.string() +
                            (error ? ": " + error.message() : ": it exists"));
  }
  if (auto made = make_private_folder(folder); !made) {
    // No PackageFile exists yet to clean up, so each failure from here on removes the still empty
    // folder itself.
    std::filesystem::remove(folder, error);
    return std::unexpected(made.error());
  }
  const std::filesystem::path file = folder / package_file_name;
  const int fd = open_new(file);
  if (fd < 0) {
    std::filesystem::remove(folder, error);
    return fail("file", "cannot create " + file.string());
  }
  return PackageFile(file, fd);
}

// The source is left with no path and no descriptor; otherwise its destructor would delete the
// file that now belongs to this object.
PackageFile::PackageFile(PackageFile&& other) noexcept
    : path_(std::exchange(other.path_, {})),
      fd_(std::exchange(other.fd_, -1)),
      size_(other.size_) {}

PackageFile& PackageFile::operator=(PackageFile&& other) noexcept {
  // Without this test, assigning an object to itself would delete its own file.
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

PackageFile::~PackageFile() { remove(); }

void PackageFile::close_fd() {
  if (fd_ >= 0) close_file(std::exchange(fd_, -1));
}

void PackageFile::remove() {
  // Closing comes first because Windows does not delete a file the CRT still holds open.
  close_fd();
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
  // This deletes a folder only when it is empty, so anything else in it survives. Clearing the
  // path then makes a second call do nothing.
  std::filesystem::remove(path_.parent_path(), ignored);
  path_.clear();
}

Status PackageFile::write(std::span<const std::uint8_t> piece) {
  if (fd_ < 0) return fail("file", "the package file is closed");
  while (!piece.empty()) {
    const auto n = write_some(fd_, piece.data(), piece.size());
    if (n < 0 && interrupted()) continue;
    // Zero counts as failure as well, or a write without progress would loop forever. A short
    // write just goes round again with the rest of the piece.
    if (n <= 0) return fail("file", "cannot write the package to " + path_.string());
    piece = piece.subspan(static_cast<std::size_t>(n));
    size_ += static_cast<std::uint64_t>(n);
  }
  return {};
}

Status PackageFile::finish() {
  if (fd_ < 0) return fail("file", "the package file is closed");
  const bool synced = flush_to_disk(fd_);
  // Runs even when the flush failed, so the descriptor is released on both outcomes. The file
  // itself stays on disk until `remove`.
  const bool closed = close_file(std::exchange(fd_, -1));
  if (!synced || !closed) return fail("file", "cannot write the package to " + path_.string());
  return {};
}

void remove_package_leftovers(const std::filesystem::path& root) {
  std::error_code error;
  // A root that is missing or unreadable sets `error`, and the loop never starts.
  std::filesystem::directory_iterator it(root, error), end;
  for (; !error && it != end; it.increment(error)) {
    const std::filesystem::path& folder = it->path();
    // Only folders of ours, and not through a link someone put there.
    if (!folder.filename().string().starts_with(folder_prefix) || it->is_symlink(error)) continue;
    // A separate error code, so that one folder that cannot be deleted does not end the sweep.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
}

}  // namespace orvanta::update
