// The texts behind our URL-scheme registration on a freedesktop desktop: the desktop entry
// that names the running program as the scheme's handler, and the user's mimeapps.list with
// that entry made the scheme's default. Pure text, beside the Windows registration's values
// (registry_schemes.h); the Linux shell reads and writes the files.
#pragma once

#include <string>
#include <string_view>

namespace orvanta {

struct SchemeHandler {
  std::string name;     // the product name
  std::string program;  // absolute path of the executable
  // The application's identifier: the entry's icon name and its StartupWMClass, which is the
  // class the toolkit gives the main window, so desktops match window and entry.
  std::string identifier;
  std::string scheme;
};

// The handler entry's desktop id. It is not the application's own id: an entry of the user's
// with the id of the installed one would take its place in the menus, and this one is hidden.
std::string scheme_handler_id(std::string_view identifier);

// The whole desktop entry. The caller checks `program` with fits_desktop_entry first.
std::string scheme_handler_entry(const SchemeHandler& handler);

// Whether `text` is a handler entry exactly as we have ever written it for `handler` (today's
// layout or the first builds' shorter one), whatever program it names. Earlier builds wrote it
// under the application's own id, where it hides the installed entry; only such a file of ours
// is removed.
bool is_scheme_handler_entry(std::string_view text, const SchemeHandler& handler);

// `mimeapps` (the current file, possibly empty) with "<mime_type>=<desktop_id>" as the only
// value for that type in [Default Applications]; every other line stays as it was.
std::string with_default_handler(std::string_view mimeapps, std::string_view mime_type,
                                 std::string_view desktop_id);

}  // namespace orvanta
