#include "shells/windows/installer_shell.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdint>
#include <string>

#include "shells/windows/wide_text.h"
#include "shells/windows/win32_error.h"
#include "shells/windows/win32_handles.h"
#include "update/windows_install.h"

namespace orvanta::windows_shell {
namespace {

using windows_shell::fail_last_error;
using windows_shell::to_utf8;
using windows_shell::to_wide;
using windows_shell::UniqueFile;

std::filesystem::path system_windows_folder() {
  wchar_t path[MAX_PATH];
  const UINT length = GetSystemWindowsDirectoryW(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::filesystem::path(L"C:\\Windows");
  return std::filesystem::path(std::wstring(path, length));
}

// The first bytes of the package, enough to tell its kind.
Result<update::WindowsPackageKind> kind_of(const std::filesystem::path& package) {
  UniqueFile file(CreateFileW(package.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return fail_last_error("installer", "CreateFileW");
  std::uint8_t head[8] = {};
  DWORD read = 0;
  if (!ReadFile(file.get(), head, sizeof head, &read, nullptr))
    return fail_last_error("installer", "ReadFile");
  const auto kind = update::windows_package_kind({head, read});
  if (!kind)
    return fail("installer", "the package is neither an NSIS installer nor an MSI package");
  return *kind;
}

}  // namespace

ShellInstaller::ShellInstaller(std::filesystem::path package_root,
                               std::filesystem::path windows_dir)
    : package_root_(std::move(package_root)),
      windows_dir_(windows_dir.empty() ? system_windows_folder() : std::move(windows_dir)) {}

Status ShellInstaller::install(const std::filesystem::path& package,
                               const std::vector<std::string>& restart_args) {
  const auto kind = kind_of(package);
  if (!kind) return std::unexpected(kind.error());
  const bool msi = *kind == update::WindowsPackageKind::msi;
  // Named for its kind in its own folder, where nothing else is: an installer started from
  // there finds no DLL beside it but its own (one planted next to it would otherwise be loaded
  // before the system's copy).
  const std::filesystem::path folder = package.parent_path();
  const std::filesystem::path named =
      folder / (msi ? L"orvanta-studio-update.msi" : L"orvanta-studio-update.exe");
  if (!MoveFileExW(package.c_str(), named.c_str(), 0))
    return fail_last_error("installer", "MoveFileExW");
  const std::string package_path = to_utf8(named.wstring());
  const update::WindowsCommand command =
      msi ? update::msi_install_command(to_utf8(windows_dir_.wstring()), package_path, restart_args)
          : update::nsis_install_command(package_path, restart_args);

  const std::wstring program = to_wide(command.file);
  const std::wstring parameters = to_wide(command.parameters);
  const std::wstring directory = folder.wstring();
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
  if (!ShellExecuteExW(&info)) {
    auto failed = fail_last_error("installer", "ShellExecuteExW");
    // Back under the name its owner knows, which removes it.
    MoveFileExW(named.c_str(), package.c_str(), 0);
    return failed;
  }
  // The installer runs from the file now; it is the installer's, and the next run's clean-up
  // of leftover packages removes it once it is no longer in use.
  return {};
}

}  // namespace orvanta::windows_shell
