/*
 * Builds and recognises the names of icon files, derives a folder name from a profile's path, and
 * clears old icons. The cleanup deletes only what is_tray_icon_file accepts, so that check must
 * keep matching what tray_icon_name produces plus the extension.
 */
#include "shells/linux/tray_icon_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <system_error>

namespace orvanta::linux_shell {
namespace {

constexpr std::string_view icon_prefix = "tray-";

bool all_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string tray_icon_name(long pid, unsigned long serial) {
  return std::string(icon_prefix) + std::to_string(pid) + "-" + std::to_string(serial);
}

bool is_tray_icon_file(std::string_view name) {
  if (!name.starts_with(icon_prefix) || !name.ends_with(tray_icon_extension)) return false;
  name.remove_prefix(icon_prefix.size());
  if (name.size() < tray_icon_extension.size()) return false;
  name.remove_suffix(tray_icon_extension.size());
  // Splits at the first dash: "tray-12-3.png" is now "12-3" and passes, while "tray-1-2-3.png"
  // leaves "2-3" as the second part and fails on its dash.
  const auto dash = name.find('-');
  return dash != std::string_view::npos && all_digits(name.substr(0, dash)) &&
         all_digits(name.substr(dash + 1));
}

std::string tray_icon_folder_name(const std::filesystem::path& data_dir) {
  // FNV-1a: stable from run to run and build to build, which is all a folder name needs (the
  // folder is private; nobody else can choose the name).
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : data_dir.native()) {
    // Where char is signed, a byte from 0x80 up would otherwise be sign-extended and change the
    // upper bits of the hash too.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(icon_prefix) + hex;
}

void remove_tray_icons(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::directory_iterator entry(dir, ec);
  // A folder that is missing or cannot be opened sets ec, so the loop body never runs; an error
  // while advancing ends it early.
  for (; !ec && entry != std::filesystem::directory_iterator(); entry.increment(ec)) {
    std::error_code ignored;
    if (is_tray_icon_file(entry->path().filename().string()) && !entry->is_directory(ignored)) {
      std::filesystem::remove(entry->path(), ignored);
    }
  }
}

}  // namespace orvanta::linux_shell
