#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "ports/error.h"

namespace orvanta {

// Replaces `path` with `content` whole: written to a temporary file in the same folder, flushed,
// then renamed over the target. Creates missing parent folders. Readers never see half a file.
// The new file is its owner's alone (mode 0600 where files have modes).
//
// Each target has exactly one temporary name (see temporary_path_for), and writes of the same
// target inside this process take turns, so however often the process is killed mid-write, at
// most one temporary per target is ever left behind. Across processes that is safe only while
// one process writes a given file: ours write their files under the single-instance lock.
Status write_file_atomically(const std::filesystem::path& path, std::string_view content);

// The temporary `write_file_atomically` writes before renaming it over `target`.
std::filesystem::path temporary_path_for(const std::filesystem::path& target);

// True when `name` (a bare file name) is a temporary of the file named `target`: the one
// temporary_path_for() gives, or the per-process form earlier versions used
// ("<target>.tmp-<pid>-<n>"), which crashed runs may still have left behind.
bool is_temporary_of(std::string_view name, std::string_view target);

// Removes, from `dir`, every temporary of the files named in `targets` and nothing else. For the
// start of the process that holds the single-instance lock: such a temporary is a crashed run's
// debris, since no other process writes these files. Failures are ignored.
void remove_stale_temporaries(const std::filesystem::path& dir,
                              std::span<const std::string_view> targets);

}  // namespace orvanta
