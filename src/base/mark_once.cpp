#include "base/mark_once.h"

#include <filesystem>

#include "base/new_file.h"
#include "base/private_folder.h"

namespace orvanta {
namespace {

bool is_bare_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos;
}

}  // namespace

bool mark_once(Folders& folders, std::string_view name) {
  if (!is_bare_file_name(name)) return false;
  auto dir = folders.data_dir();
  if (!dir) return false;
  // A folder that cannot be kept private is not written to.
  if (!make_private_folder(*dir)) return false;
  // The exclusive creation decides which of two racing processes saw the event first.
  return create_new_file(*dir / std::filesystem::path(std::string(name)), "1", Sync::none);
}

}  // namespace orvanta
