#include "shells/linux/folders_xdg.h"

#include <cstdlib>
#include <optional>

#include "base/small_file.h"
#include "base/xdg_user_dirs.h"

namespace orvanta::linux_shell {
namespace {

// A handful of lines; anything far bigger is not the desktop's file.
constexpr std::size_t max_user_dirs_bytes = 64 * 1024;

Result<std::filesystem::path> home() {
  if (auto h = xdg_env_dir("HOME")) return *h;
  return fail("no-home", "HOME is not set");
}

}  // namespace

std::optional<std::filesystem::path> xdg_env_dir(const char* name) {
  const char* value = std::getenv(name);
  if (value && value[0] == '/') return std::filesystem::path(value);
  return std::nullopt;
}

Result<std::filesystem::path> XdgFolders::data_dir() {
  if (auto d = xdg_env_dir("XDG_DATA_HOME")) return *d / identifier_;
  auto h = home();
  if (!h) return std::unexpected(h.error());
  return *h / ".local" / "share" / identifier_;
}

Result<std::filesystem::path> XdgFolders::downloads_dir() {
  auto h = home();
  if (!h) return std::unexpected(h.error());
  // Read again for every download: the user may rename the folder while we run, and GLib's own
  // lookup keeps the first answer for the life of the process.
  const auto config = xdg_env_dir("XDG_CONFIG_HOME").value_or(*h / ".config");
  if (auto text = read_small_file(config / "user-dirs.dirs", max_user_dirs_bytes)) {
    if (auto folder = user_dir_from(*text, "XDG_DOWNLOAD_DIR", h->string()))
      return std::filesystem::path(*folder);
  }
  return *h / "Downloads";
}

}  // namespace orvanta::linux_shell
