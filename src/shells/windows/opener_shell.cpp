#include "shells/windows/opener_shell.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <type_traits>

#include "shells/windows/wide_text.h"
#include "shells/windows/win32_error.h"
#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {

void ShellOpener::open(const std::string& url, Done done) { done(open_now(url)); }

void ShellOpener::reveal(const std::filesystem::path& file, Done done) { done(reveal_now(file)); }

Status ShellOpener::open_now(const std::string& url) {
  const std::wstring target = to_wide(url);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // No error dialog of the shell's own: the caller decides what a failure means.
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = target.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return fail_last_error("open-failed", "ShellExecuteExW");
  return {};
}

Status ShellOpener::reveal_now(const std::filesystem::path& file) {
  UniqueCoTaskMem<std::remove_pointer_t<PIDLIST_ABSOLUTE>> item;
  const HRESULT parsed =
      SHParseDisplayName(file.wstring().c_str(), nullptr, item.put(), 0, nullptr);
  if (FAILED(parsed)) return fail_hresult("reveal-failed", "SHParseDisplayName", parsed);
  // With no child items given, the item itself is selected in a window of its folder.
  const HRESULT shown = SHOpenFolderAndSelectItems(item.get(), 0, nullptr, 0);
  if (FAILED(shown)) return fail_hresult("reveal-failed", "SHOpenFolderAndSelectItems", shown);
  return {};
}

}  // namespace orvanta::windows_shell
