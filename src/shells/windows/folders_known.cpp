/*
 * Asks the system for a per-user folder and, for the two data folders, appends the identifier;
 * nothing is created here, and a failed lookup goes back as an error.
 */
#include "shells/windows/folders_known.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "shells/windows/wide_text.h"
#include "shells/windows/win32_error.h"
#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {
namespace {

Result<std::filesystem::path> known_folder(REFKNOWNFOLDERID id, const char* name) {
  // The system allocates this string and the caller must free it even when the call fails.
  UniqueCoTaskString path;
  // KF_FLAG_DONT_VERIFY: the folder's path even when it does not exist yet; the caller creates
  // what it writes into.
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, path.put());
  std::filesystem::path folder;
  if (SUCCEEDED(result) && path) folder = std::filesystem::path(path.get());
  if (FAILED(result))
    return fail_hresult("no-folder", std::string("SHGetKnownFolderPath (") + name + ")", result);
  // Without this check an empty answer would turn a data folder into the bare identifier, a
  // relative path.
  if (folder.empty())
    return fail("no-folder", std::string("the system names no ") + name + " folder");
  return folder;
}

}  // namespace

Result<std::filesystem::path> KnownFolders::data_dir() {
  auto roaming = known_folder(FOLDERID_RoamingAppData, "roaming application data");
  if (!roaming) return roaming;
  // An absolute right-hand side would replace the folder, so the identifier must be a relative
  // name.
  return *roaming / std::filesystem::path(to_wide(identifier_));
}

Result<std::filesystem::path> KnownFolders::local_data_dir() {
  auto local = known_folder(FOLDERID_LocalAppData, "local application data");
  if (!local) return local;
  return *local / std::filesystem::path(to_wide(identifier_));
}

Result<std::filesystem::path> KnownFolders::downloads_dir() {
  return known_folder(FOLDERID_Downloads, "Downloads");
}

}  // namespace orvanta::windows_shell
