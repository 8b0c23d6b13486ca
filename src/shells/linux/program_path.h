// The running program's own file, as the system reports it.
#pragma once

#include <filesystem>

#include "ports/error.h"

namespace orvanta::linux_shell {

// The full path of the running program.
Result<std::filesystem::path> running_executable();

}  // namespace orvanta::linux_shell
