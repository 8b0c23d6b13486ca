// Writing freedesktop .desktop files: Exec-line quoting and the atomic write.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace orvanta::linux_shell {

// One Exec argument, quoted by the Desktop Entry rules when it needs it, then escaped for the
// file's string type.
std::string exec_argument(std::string_view argument);

// The full path of the running program.
Result<std::filesystem::path> running_executable();

}  // namespace orvanta::linux_shell
