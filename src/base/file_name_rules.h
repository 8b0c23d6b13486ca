// The rules for one file or folder name, in one place for every part of the core that makes or
// judges a name Windows will see: the name a download is saved under, the program's path that
// the scheme registration writes. Names are UTF-8.
#pragma once

#include <string_view>

namespace orvanta {

// The characters no name of ours holds: those Windows reserves (< > : " / \ | ? *) and the
// controls. Windows itself refuses only the C0 controls; DEL and the C1 controls (U+0080 to
// U+009F) are refused as well, on every system, because they are invisible in a name and some
// programs act on them (U+0085 is a line break to some).
bool is_forbidden_in_file_name(char32_t c);

// Windows drops dots and spaces at the end of a name, so no file gets a name that ends in one.
constexpr bool windows_drops_at_end(char c) { return c == '.' || c == ' '; }

// True when Windows opens a device for `name`: CON, PRN, AUX, NUL, COM1-9 or LPT1-9 in any case,
// alone or before an extension, whatever spaces stand between them ("nul.txt" and "CON .txt"
// are the devices too).
bool is_windows_device_name(std::string_view name);

// True when Windows opens a file of exactly this name through an ordinary (not \\?\) path: not
// empty, "." or "..", no forbidden character, no dot or space at the end, no device. Lengths are
// the caller's to check, in the units it counts.
bool is_plain_windows_name(std::string_view name);

}  // namespace orvanta
