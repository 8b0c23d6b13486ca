// The desktop's own folders as xdg-user-dirs records them in $XDG_CONFIG_HOME/user-dirs.dirs:
// lines of shell assignments such as XDG_DOWNLOAD_DIR="$HOME/التنزيلات", where the value is
// either "$HOME" followed by a path or an absolute path.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace orvanta::linux_shell {

// The folder `key` (e.g. "XDG_DOWNLOAD_DIR") names in `text`; the last valid line wins. Lines
// with a relative path or anything but a double-quoted value are skipped, as GLib does.
std::optional<std::filesystem::path> user_dir_from(std::string_view text, std::string_view key,
                                                   const std::filesystem::path& home);

}  // namespace orvanta::linux_shell
