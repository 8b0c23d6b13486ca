// The running program's own file and folder, as the system reports them.
#pragma once

#include <filesystem>

#include "ports/error.h"

namespace orvanta::windows_shell {

Result<std::filesystem::path> program_file();
Result<std::filesystem::path> program_folder();

}  // namespace orvanta::windows_shell
