// Text for freedesktop desktop entries (.desktop files): an Exec line's arguments and what the
// file can hold at all. Used for the autostart entry and the URL scheme's handler entry; the
// Windows counterpart is windows_command_line.h.
#pragma once

#include <string>
#include <string_view>

namespace orvanta {

// One Exec argument, quoted by the Desktop Entry rules when it needs it, then escaped for the
// file's string type.
std::string exec_argument(std::string_view argument);

// Whether `text` can be written in a desktop entry at all: valid UTF-8 without control
// characters other than the escapable tab and line breaks.
bool fits_desktop_entry(std::string_view text);

}  // namespace orvanta
