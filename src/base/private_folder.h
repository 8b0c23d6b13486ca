// The data folder holds the last page, the window's state, the web view's cookies and the
// hand-over socket, and the cache folder the pages the web view kept: like a browser's profile,
// they are for their owner's eyes only.
#pragma once

#include <filesystem>

#include "base/file_descriptor.h"
#include "ports/error.h"

namespace orvanta {

// Creates `dir` (and any missing parent) so that only its owner may list or enter it. A folder
// already there that belongs to this user loses any access of its group and of others: earlier
// versions created it open to them. A link at `dir` is followed on purpose (people move a
// profile to another disk that way): the folder it leads to is the one the application uses, so
// that is the one made private. One of another user's, or anything but a folder, is an error,
// and the caller must not use it. Where folders have no such modes (Windows keeps a user's
// application data private by its own rules), this only creates the folder.
Status make_private_folder(const std::filesystem::path& dir);

#ifndef _WIN32
// The same, answering the folder opened: the caller then works inside the very folder that was
// checked, whatever is put at its name afterwards.
Result<FileDescriptor> open_private_folder(const std::filesystem::path& dir);

// make_private_folder, and everything below it its owner's alone too: folders 0700, other files
// 0600, never through a link inside. The engine writes its cache, cookies and storage there with
// the process's umask (a 0644 file by default); each folder also gets a default access list of
// the owner alone, so what is created there later is private as well, where the file system
// keeps access lists (it then overrides the umask for that folder only, and the programs the
// application starts keep the user's own umask); a tree already given that list is not walked
// again. Entries of another user are left alone.
Status make_private_tree(const std::filesystem::path& dir);
#endif

}  // namespace orvanta
