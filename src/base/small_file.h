// Reads a small file whole, for the files read at start: our own state in the data folder and
// the desktop's settings files. Whatever sits at the path (a folder, a FIFO, a device, a file
// gigabytes long, one the system will not let us read), the call never blocks, never throws
// and never holds more than the cap in memory; it answers the text or why there is none.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "ports/error.h"

namespace orvanta {

// The error codes of read_small_file.
namespace small_file {
inline constexpr std::string_view missing = "missing";        // nothing at the path
inline constexpr std::string_view not_a_file = "not-a-file";  // a folder, a FIFO, a device...
inline constexpr std::string_view too_large = "too-large";    // more than the cap
inline constexpr std::string_view unreadable = "unreadable";  // the system refused or failed
}  // namespace small_file

// The content of the regular file at `path` when it holds at most `max_bytes` bytes. A link is
// followed (desktop settings files are often links into a folder of dotfiles); what it leads to
// is checked as the file itself would be.
Result<std::string> read_small_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace orvanta
