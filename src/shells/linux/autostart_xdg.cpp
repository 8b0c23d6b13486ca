/*
 * Turns start at login on and off by writing or removing one desktop entry file, and reads that
 * file back to tell which it is. The values given at construction fix the file's name and text,
 * while its folder comes from the environment. Each operation gets the path from entry_path()
 * before it touches the file, so without a usable folder it fails and changes nothing.
 */
#include "shells/linux/autostart_xdg.h"

#include <cstdlib>
#include <optional>
#include <system_error>

#include "autostart/xdg_autostart_entry.h"
#include "base/atomic_file.h"
#include "base/desktop_entry.h"
#include "base/small_file.h"
#include "shells/linux/folders_xdg.h"
#include "shells/linux/program_path.h"

namespace orvanta::linux_shell {
namespace {

// Far above any real desktop entry.
constexpr std::size_t max_entry_bytes = 1024 * 1024;

}  // namespace

XdgAutostart::XdgAutostart(std::string identifier, std::string product_name,
                           std::filesystem::path program, std::vector<std::string> arguments)
    : identifier_(std::move(identifier)),
      product_name_(std::move(product_name)),
      program_(std::move(program)),
      arguments_(std::move(arguments)) {}

Result<std::unique_ptr<XdgAutostart>> XdgAutostart::for_running_program(
    std::string identifier, std::string product_name, std::vector<std::string> arguments) {
  // Resolved once, here: a later enable() writes this same path.
  auto program = running_executable();
  if (!program) return std::unexpected(program.error());
  return std::make_unique<XdgAutostart>(std::move(identifier), std::move(product_name),
                                        std::move(*program), std::move(arguments));
}

Result<std::filesystem::path> XdgAutostart::entry_path() const {
  std::filesystem::path config;
  // XDG_CONFIG_HOME wins over HOME. With only HOME=/home/u and the identifier "app", the result is
  // /home/u/.config/autostart/app.desktop.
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
  return autostart_entry_text(product_name_, identifier_, program_.string(), arguments_);
}

Result<bool> XdgAutostart::is_enabled() {
  auto path = entry_path();
  if (!path) return std::unexpected(path.error());
  auto text = read_small_file(*path, max_entry_bytes);
  // A missing file simply means off; other read failures become errors, so an unreadable entry is
  // not mistaken for a disabled one.
  if (!text && text.error().code == small_file::missing) return false;
  if (!text) return fail("autostart", "cannot read " + path->string() + ": " + text.error().code);
  return !autostart_entry_switched_off(*text);
}

Status XdgAutostart::enable() {
  // Checked before writing, so a refused path leaves an existing entry as it was.
  if (program_.empty() || !fits_desktop_entry(program_.string())) {
    return fail("autostart", "no usable program path");
  }
  auto path = entry_path();
  if (!path) return std::unexpected(path.error());
  // The text is built from the stored values alone; nothing is carried over from an existing
  // entry.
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
