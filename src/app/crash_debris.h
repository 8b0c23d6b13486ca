// What a run that was killed mid-write leaves in the data and Downloads folders, and clearing it
// at start.
#pragma once

#include <array>
#include <string_view>

#include "bridge/last_page.h"
#include "geometry/geometry_file.h"
#include "ports/folders.h"

namespace orvanta {

// The files of the data folder that are replaced whole through a temporary file.
inline constexpr std::array<std::string_view, 2> replaced_data_files{last_page_file,
                                                                     geometry_file_name};

// Removes the temporaries of those files from the data folder, and the empty download staging
// folders no run holds from the Downloads folder. Only the process holding the single-instance
// lock may call this: the temporaries of a live instance are not debris.
void clear_crash_debris(Folders& folders);

}  // namespace orvanta
