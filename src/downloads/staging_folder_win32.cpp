// The hold is the open folder itself: opened without letting anyone else delete it, it cannot
// be removed (nor opened for removal) until the handle closes, which the system does when the
// process ends, crash or not.
#include "downloads/staging_folder.h"

#include <windows.h>

#include <system_error>
#include <utility>

namespace orvanta {
namespace {

// INVALID_HANDLE_VALUE, which is -1 as a pointer (and no constant expression).
constexpr std::intptr_t no_handle = -1;

// The folder at `path` itself (a junction or link there is opened as such, never followed).
HANDLE open_folder(const std::filesystem::path& path, DWORD access, DWORD share) {
  return ::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) ::CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  HANDLE release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE h_;
};

}  // namespace

std::optional<HeldFolder> HeldFolder::make(const std::filesystem::path& folder) {
  // Fails on any name already there, a junction included. The folder inherits the Downloads
  // folder's access rules, which on Windows are the user's own.
  if (!::CreateDirectoryW(folder.c_str(), nullptr)) return std::nullopt;
  // Readers and writers may share it; a deleter may not. A start clearing abandoned folders that
  // opened it first (to remove it) shares nothing, so this open fails and the name is given up.
  Handle held(open_folder(folder, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE));
  if (!held.valid()) return std::nullopt;
  return HeldFolder(folder, reinterpret_cast<std::intptr_t>(held.release()));
}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, no_handle)) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  if (this != &other) {
    let_go();
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, no_handle);
  }
  return *this;
}

HeldFolder::~HeldFolder() { let_go(); }

void HeldFolder::let_go() {
  if (handle_ != no_handle)
    ::CloseHandle(reinterpret_cast<HANDLE>(std::exchange(handle_, no_handle)));
}

void HeldFolder::remove() {
  // Our own hold forbids deleting the folder, so it goes first.
  let_go();
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool clear_if_abandoned(const std::filesystem::path& folder) {
  // Asking to delete fails while a run holds the folder; sharing nothing, this also keeps a run
  // from taking it up until it is gone.
  Handle h(open_folder(folder, DELETE | FILE_READ_ATTRIBUTES, 0));
  if (!h.valid()) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return false;
  }
  // The system refuses to delete a folder with anything in it.
  FILE_DISPOSITION_INFO dispose{TRUE};
  return ::SetFileInformationByHandle(h.get(), FileDispositionInfo, &dispose, sizeof dispose) != 0;
}

}  // namespace orvanta
