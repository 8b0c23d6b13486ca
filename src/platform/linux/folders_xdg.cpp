#include "platform/linux/folders_xdg.h"

#include <cstdlib>
#include <optional>

namespace orvanta::linux_shell {
namespace {

// An XDG variable counts only when it holds an absolute path.
std::optional<std::filesystem::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value && value[0] == '/') return std::filesystem::path(value);
  return std::nullopt;
}

Result<std::filesystem::path> home() {
  if (auto h = absolute_env("HOME")) return *h;
  return fail("no-home", "HOME is not set");
}

}  // namespace

Result<std::filesystem::path> XdgFolders::data_dir() {
  if (auto d = absolute_env("XDG_DATA_HOME")) return *d / identifier_;
  auto h = home();
  if (!h) return std::unexpected(h.error());
  return *h / ".local" / "share" / identifier_;
}

Result<std::filesystem::path> XdgFolders::downloads_dir() {
  if (auto d = absolute_env("XDG_DOWNLOAD_DIR")) return *d;
  auto h = home();
  if (!h) return std::unexpected(h.error());
  return *h / "Downloads";
}

}  // namespace orvanta::linux_shell
