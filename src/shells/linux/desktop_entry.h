// Writing freedesktop .desktop files: Exec-line quoting and the atomic write.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "ports/error.h"

namespace orvanta::linux_shell {

// One Exec argument, quoted by the Desktop Entry rules when it needs it, then escaped for the
// file's string type.
std::string exec_argument(std::string_view argument);

// Whether `text` can be written in a desktop entry at all: valid UTF-8 without control
// characters other than the escapable tab and line breaks.
bool fits_desktop_entry(std::string_view text);

// The full path of the running program.
Result<std::filesystem::path> running_executable();

}  // namespace orvanta::linux_shell
