// The desktop's own folders as xdg-user-dirs records them in $XDG_CONFIG_HOME/user-dirs.dirs:
// lines of shell assignments such as XDG_DOWNLOAD_DIR="$HOME/التنزيلات", where the value is
// either "$HOME" followed by a path or an absolute path. Pure text: the Linux shell reads the
// file and makes a path of the answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

// The folder `key` (e.g. "XDG_DOWNLOAD_DIR") names in `text`, an absolute path with no slash at
// its end (but "/" itself); the last valid line wins. `home` is the absolute home folder. Lines
// with a relative path or anything but a double-quoted value are skipped, as GLib does.
std::optional<std::string> user_dir_from(std::string_view text, std::string_view key,
                                         std::string_view home);

}  // namespace orvanta
