// Moving a finished download to its name without ever replacing or following what is there.
#pragma once

#include <filesystem>

namespace orvanta {

enum class MoveOutcome {
  moved,
  taken,   // something is at `to` (a file, a folder or a link, dangling or not); nothing moved
  failed,  // anything else; nothing moved
};

// Moves the file `from` to `to` in one step that fails when anything is at `to`: a link there
// is neither followed nor replaced. Both must be on the same file system.
MoveOutcome move_without_replacing(const std::filesystem::path& from,
                                   const std::filesystem::path& to);

}  // namespace orvanta
