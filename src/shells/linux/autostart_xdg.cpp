#include "shells/linux/autostart_xdg.h"

#include <cstdlib>
#include <optional>
#include <sstream>
#include <system_error>

#include "base/atomic_file.h"
#include "base/small_file.h"
#include "shells/linux/desktop_entry.h"
#include "shells/linux/folders_xdg.h"

namespace orvanta::linux_shell {
namespace {

// Far above any real desktop entry.
constexpr std::size_t max_entry_bytes = 1024 * 1024;

std::string_view trim(std::string_view s) {
  const auto begin = s.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
}

// True when the [Desktop Entry] group says Hidden=true (the entry is deleted) or GNOME's
// X-GNOME-Autostart-enabled=false (switched off in the session settings). Other groups
// (actions) do not count.
bool is_switched_off(std::istream& in) {
  bool in_main_group = false;
  for (std::string line; std::getline(in, line);) {
    const std::string_view text = trim(line);
    if (text.empty() || text.front() == '#') continue;
    if (text.front() == '[') {
      in_main_group = text == "[Desktop Entry]";
      continue;
    }
    const auto eq = text.find('=');
    if (!in_main_group || eq == std::string_view::npos) continue;
    const std::string_view key = trim(text.substr(0, eq));
    const std::string_view value = trim(text.substr(eq + 1));
    if (key == "Hidden" && value == "true") return true;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return true;
  }
  return false;
}

}  // namespace

XdgAutostart::XdgAutostart(std::string identifier, std::string product_name,
                           std::filesystem::path program, std::vector<std::string> arguments)
    : identifier_(std::move(identifier)),
      product_name_(std::move(product_name)),
      program_(std::move(program)),
      arguments_(std::move(arguments)) {}

Result<std::unique_ptr<XdgAutostart>> XdgAutostart::for_running_program(
    std::string identifier, std::string product_name, std::vector<std::string> arguments) {
  auto program = running_executable();
  if (!program) return std::unexpected(program.error());
  return std::make_unique<XdgAutostart>(std::move(identifier), std::move(product_name),
                                        std::move(*program), std::move(arguments));
}

Result<std::filesystem::path> XdgAutostart::entry_path() const {
  std::filesystem::path config;
  if (auto dir = xdg_env_dir("XDG_CONFIG_HOME")) {
    config = *dir;
  } else if (auto home = xdg_env_dir("HOME")) {
    config = *home / ".config";
  } else {
    return fail("no-home", "neither XDG_CONFIG_HOME nor HOME is set");
  }
  return config / "autostart" / (identifier_ + ".desktop");
}

std::string XdgAutostart::entry_text() const {
  // The program is always quoted, so a path with spaces stays one argument whatever a
  // launcher makes of the rest of the line.
  std::string exec = exec_argument(program_.string());
  if (exec.front() != '"') exec = '"' + exec + '"';
  for (const auto& argument : arguments_) exec += ' ' + exec_argument(argument);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + product_name_ + "\n"
         "Exec=" + exec + "\n"
         "Icon=" + identifier_ + "\n"
         "Terminal=false\n";
}

Result<bool> XdgAutostart::is_enabled() {
  auto path = entry_path();
  if (!path) return std::unexpected(path.error());
  auto text = read_small_file(*path, max_entry_bytes);
  if (!text && text.error().code == small_file::missing) return false;
  if (!text) return fail("autostart", "cannot read " + path->string() + ": " + text.error().code);
  std::istringstream in(std::move(*text));
  return !is_switched_off(in);
}

Status XdgAutostart::enable() {
  if (program_.empty() || !fits_desktop_entry(program_.string())) {
    return fail("autostart", "no usable program path");
  }
  auto path = entry_path();
  if (!path) return std::unexpected(path.error());
  return write_file_atomically(*path, entry_text());
}

Status XdgAutostart::disable() {
  auto path = entry_path();
  if (!path) return std::unexpected(path.error());
  std::error_code ec;
  std::filesystem::remove(*path, ec);  // a missing entry is already off
  if (ec) return fail("autostart", "cannot remove " + path->string() + ": " + ec.message());
  return {};
}

}  // namespace orvanta::linux_shell
