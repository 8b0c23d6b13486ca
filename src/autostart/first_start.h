// Starting with the user's session is on by default: the very first start switches it on.
#pragma once

#include <string_view>

#include "ports/autostart.h"
#include "ports/folders.h"

namespace orvanta {

inline constexpr std::string_view autostart_marker = "autostart-set";

// At the very first start for a user, switches starting with the session on. The marker is
// written before switching, so a failed switch is not retried and a user who later switched
// it off keeps it off.
void switch_autostart_on_first_start(Folders& folders, Autostart& autostart);

}  // namespace orvanta
