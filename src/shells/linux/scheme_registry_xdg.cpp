#include "shells/linux/scheme_registry_xdg.h"

#include "base/atomic_file.h"
#include "base/desktop_entry.h"
#include "base/small_file.h"
#include "shells/linux/folders_xdg.h"
#include "shells/linux/program_path.h"
#include "signin/xdg_schemes.h"

namespace orvanta::linux_shell {
namespace {

// Far above any real mimeapps.list or desktop entry.
constexpr std::size_t max_settings_file_bytes = 1024 * 1024;

// The file's content, or "" when it does not exist yet. Anything else that is not a small
// regular file (a folder, a FIFO, a giant) is an error, and then nothing is written over it:
// the user's other defaults live in that file.
Result<std::string> read_text(const std::filesystem::path& path) {
  auto text = read_small_file(path, max_settings_file_bytes);
  if (!text && text.error().code == small_file::missing) return std::string();
  if (!text) return fail("scheme", "cannot read " + path.string() + ": " + text.error().code);
  return text;
}

// Writes only a change, so an unchanged registration leaves the files (and whatever watches
// them) alone.
Status write_if_changed(const std::filesystem::path& path, const std::string& content) {
  auto current = read_text(path);
  if (current && *current == content) return {};
  return write_file_atomically(path, content);
}

Result<std::filesystem::path> base_dir(const char* variable, const char* below_home) {
  if (auto dir = xdg_env_dir(variable)) return *dir;
  if (auto home = xdg_env_dir("HOME")) return *home / below_home;
  return fail("no-home", std::string("neither ") + variable + " nor HOME is set");
}

}  // namespace

Status XdgSchemeRegistry::register_scheme(const std::string& scheme) {
  auto program = running_executable();
  if (!program) return std::unexpected(program.error());
  if (!fits_desktop_entry(program->string())) {
    return fail("scheme", "the program path cannot be written in a desktop entry");
  }
  auto data = base_dir("XDG_DATA_HOME", ".local/share");
  auto config = base_dir("XDG_CONFIG_HOME", ".config");
  if (!data) return std::unexpected(data.error());
  if (!config) return std::unexpected(config.error());

  const SchemeHandler handler{product_name_, program->string(), identifier_, scheme};
  const std::string desktop_id = scheme_handler_id(identifier_);
  const auto applications = *data / "applications";
  if (auto written = write_if_changed(applications / desktop_id, scheme_handler_entry(handler));
      !written) {
    return written;
  }
  // Our older entry under the application's own id hides the installed one from the menus.
  const auto shadowing = applications / (identifier_ + ".desktop");
  if (auto old = read_text(shadowing); old && is_scheme_handler_entry(*old, handler)) {
    std::error_code ignored;
    std::filesystem::remove(shadowing, ignored);
  }

  const auto mimeapps_path = *config / "mimeapps.list";
  auto mimeapps = read_text(mimeapps_path);
  if (!mimeapps) return std::unexpected(mimeapps.error());
  return write_if_changed(
      mimeapps_path, with_default_handler(*mimeapps, "x-scheme-handler/" + scheme, desktop_id));
}

}  // namespace orvanta::linux_shell
