// One-time events remembered across runs by a marker file in the per-user data folder.
#pragma once

#include <string_view>

#include "ports/folders.h"

namespace orvanta {

// Creates the marker `name` (a bare file name) holding "1" and answers true only when this
// call created it. Creation is exclusive, so of two processes racing for the same marker
// exactly one wins. An existing marker, an unresolvable or unwritable folder, or a failed
// write all answer false; a failed write removes the half-made marker so a later call may
// try again.
bool mark_once(Folders& folders, std::string_view name);

}  // namespace orvanta
