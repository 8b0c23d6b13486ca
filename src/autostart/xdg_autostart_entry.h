// Starting with a freedesktop session: the XDG autostart entry's text, and how the session
// reads one back. Pure text, beside the Windows Run value's (registry_autostart.h); the Linux
// shell finds, reads, writes and removes the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// The whole entry. The program is always quoted, so a path with spaces stays one argument
// whatever a launcher makes of the rest of the line; each argument follows, quoted where it
// needs it. The caller checks `program` with fits_desktop_entry first.
std::string autostart_entry_text(std::string_view product_name, std::string_view identifier,
                                 std::string_view program,
                                 const std::vector<std::string>& arguments);

// True when the [Desktop Entry] group says Hidden=true (the entry is deleted) or GNOME's
// X-GNOME-Autostart-enabled=false (switched off in the session settings). Other groups
// (actions) do not count.
bool autostart_entry_switched_off(std::string_view text);

}  // namespace orvanta
