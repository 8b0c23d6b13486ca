// Starting with the user's session is on by default: the very first start switches it on.
#pragma once

#include <string_view>

#include "ports/autostart.h"
#include "ports/folders.h"

namespace orvanta {

inline constexpr std::string_view autostart_marker = "autostart-set";

// At the very first start for a user, switches starting with the session on. The marker is
// written before switching, so a failed switch is not retried and a user who later switched
// it off keeps it off. Answers true when this call was the very first start's.
bool switch_autostart_on_first_start(Folders& folders, Autostart& autostart);

// Takes back what the very first start switched on when that start failed after all: the marker
// goes and starting with the session is off again. A program that never came up must not be
// started at every login, and the start that does come up is then the first.
void take_back_first_start(Folders& folders, Autostart& autostart);

}  // namespace orvanta
