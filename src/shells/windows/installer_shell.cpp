#include "shells/windows/installer_shell.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <string>

#include "base/names.h"
#include "shells/windows/wide_text.h"
#include "shells/windows/win32_error.h"
#include "shells/windows/win32_handles.h"
#include "update/windows_install.h"

namespace orvanta::windows_shell {
namespace {

using windows_shell::fail_hresult;
using windows_shell::fail_last_error;
using windows_shell::to_utf8;
using windows_shell::to_wide;
using windows_shell::UniqueFile;

std::filesystem::path system_temp_folder() {
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, path);
  if (length == 0 || length > MAX_PATH) return {};
  return std::filesystem::path(std::wstring(path, length));
}

std::filesystem::path system_windows_folder() {
  wchar_t path[MAX_PATH];
  const UINT length = GetSystemWindowsDirectoryW(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::filesystem::path(L"C:\\Windows");
  return std::filesystem::path(std::wstring(path, length));
}

// A package file and the folder made for it, removed together unless kept.
class PackageFile {
 public:
  PackageFile() = default;
  ~PackageFile() {
    if (keep_) return;
    if (!file_.empty()) DeleteFileW(file_.c_str());
    if (!folder_.empty()) RemoveDirectoryW(folder_.c_str());
  }
  PackageFile(const PackageFile&) = delete;
  PackageFile& operator=(const PackageFile&) = delete;

  const std::filesystem::path& path() const { return file_; }
  const std::filesystem::path& folder() const { return folder_; }
  void keep() { keep_ = true; }

  // Makes a new folder under `root` with a name nobody can have guessed, and in it a new file
  // holding `bytes`. An installer started from there finds no DLL beside it but its own: one
  // planted next to it in the shared temporary folder would otherwise be loaded before the
  // system's copy.
  Status write(const std::filesystem::path& root, std::wstring_view extension, std::span<const std::uint8_t> bytes) {
    GUID guid{};
    if (const HRESULT made = CoCreateGuid(&guid); FAILED(made)) return fail_hresult("installer", "CoCreateGuid", made);
    wchar_t guid_text[40];
    StringFromGUID2(guid, guid_text, 40);
    const std::filesystem::path folder = root / (to_wide(names::update_folder_prefix) + guid_text);
    // Fails when the folder exists: it is ours only if we made it.
    if (!CreateDirectoryW(folder.c_str(), nullptr)) return fail_last_error("installer", "CreateDirectoryW");
    folder_ = folder;

    const std::filesystem::path file = folder / (std::wstring(L"orvanta-studio-update") + std::wstring(extension));
    UniqueFile handle(
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return fail_last_error("installer", "CreateFileW");
    file_ = file;
    while (!bytes.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 24));
      DWORD written = 0;
      if (!WriteFile(handle.get(), bytes.data(), chunk, &written, nullptr) || written == 0) {
        return fail_last_error("installer", "WriteFile");
      }
      bytes = bytes.subspan(written);
    }
    if (!CloseHandle(handle.release())) return fail_last_error("installer", "CloseHandle");
    return {};
  }

 private:
  std::filesystem::path folder_;
  std::filesystem::path file_;
  bool keep_ = false;
};

}  // namespace

ShellInstaller::ShellInstaller() : ShellInstaller(system_temp_folder(), system_windows_folder()) {}

ShellInstaller::ShellInstaller(std::filesystem::path temp_root, std::filesystem::path windows_dir)
    : temp_root_(std::move(temp_root)), windows_dir_(std::move(windows_dir)) {}

Status ShellInstaller::install(std::span<const std::uint8_t> package, const std::vector<std::string>& restart_args) {
  const auto kind = update::windows_package_kind(package);
  if (!kind) return fail("installer", "the package is neither an NSIS installer nor an MSI package");
  if (temp_root_.empty()) return fail("installer", "the temporary folder is not known");

  PackageFile file;
  if (auto written = file.write(temp_root_, *kind == update::WindowsPackageKind::msi ? L".msi" : L".exe", package);
      !written) {
    return written;
  }
  const std::string package_path = to_utf8(file.path().wstring());
  const update::WindowsCommand command =
      *kind == update::WindowsPackageKind::msi
          ? update::msi_install_command(to_utf8(windows_dir_.wstring()), package_path, restart_args)
          : update::nsis_install_command(package_path, restart_args);

  const std::wstring program = to_wide(command.file);
  const std::wstring parameters = to_wide(command.parameters);
  const std::wstring directory = file.folder().wstring();
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // No error dialog of the shell's own (the application shows none), and the start complete
  // before this returns: the caller ends the process right after.
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = program.c_str();
  info.lpParameters = parameters.c_str();
  info.lpDirectory = directory.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return fail_last_error("installer", "ShellExecuteExW");
  // The installer runs from the file now; it is left for the installer and the system's
  // clean-up of temporary files.
  file.keep();
  return {};
}

}  // namespace orvanta::windows_shell
