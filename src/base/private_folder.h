// The data folder holds the last page, the window's state, the web view's cookies and the
// hand-over socket: like a browser's profile, it is for its owner's eyes only.
#pragma once

#include <filesystem>

#include "ports/error.h"

namespace orvanta {

// Creates `dir` (and any missing parent) so that only its owner may list or enter it. A folder
// already there that belongs to this user loses any access of its group and of others: earlier
// versions created it open to them. One of another user's is left alone; the caller decides
// whether to use it. Where folders have no such modes (Windows keeps a user's application data
// private by its own rules), this only creates the folder.
Status make_private_folder(const std::filesystem::path& dir);

}  // namespace orvanta
