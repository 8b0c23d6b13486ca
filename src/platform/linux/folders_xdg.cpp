/*
 * Finds the data and downloads folders from the environment, read anew at each call, and falls
 * back to fixed places under HOME.
 */
#include "platform/linux/folders_xdg.h"

#include <cstdlib>
#include <optional>

namespace orvanta::linux_shell {
namespace {

Result<std::filesystem::path> home() {
  if (auto h = xdg_env_dir("HOME")) return *h;
  return fail("no-home", "HOME is not set");
}

}  // namespace

std::optional<std::filesystem::path> xdg_env_dir(const char* name) {
  const char* value = std::getenv(name);
  // Only an absolute path counts: an unset, empty or relative value is treated as absent, so the
  // callers move on to their fallback, or fail in the case of HOME.
  if (value && value[0] == '/') return std::filesystem::path(value);
  return std::nullopt;
}

Result<std::filesystem::path> XdgFolders::data_dir() {
  if (auto d = xdg_env_dir("XDG_DATA_HOME")) return *d / identifier_;
  auto h = home();
  if (!h) return std::unexpected(h.error());
  // With HOME "/home/u" and the identifier "app" this gives "/home/u/.local/share/app". The folder
  // is only named here, not created.
  return *h / ".local" / "share" / identifier_;
}

Result<std::filesystem::path> XdgFolders::downloads_dir() {
  if (auto d = xdg_env_dir("XDG_DOWNLOAD_DIR")) return *d;
  auto h = home();
  if (!h) return std::unexpected(h.error());
  return *h / "Downloads";
}

}  // namespace orvanta::linux_shell
