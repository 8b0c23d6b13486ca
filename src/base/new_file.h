// Making a file that must not exist yet, by the system's own calls on both systems: the one
// place where the core opens, writes, flushes and closes a file by hand.
#pragma once

#include <filesystem>
#include <string_view>

namespace orvanta {

// Whether the content must be on the disk before the call answers, or may wait in the system's
// cache (a later crash of the machine may then lose it).
enum class Sync { to_disk, none };

// Creates `path` only if nothing is there, writes all of `content`, flushes it to the disk as
// `sync` says, and closes it. The exclusive creation makes the existence check and the creation
// one step of the file system: of two racing callers exactly one wins, and a link someone left
// at that name is never followed. The file is its owner's alone (mode 0600 where files have
// modes). Answers false when something was already there or a step failed; a file this call made
// but could not finish is removed, so a later call may try again.
bool create_new_file(const std::filesystem::path& path, std::string_view content, Sync sync);

}  // namespace orvanta
