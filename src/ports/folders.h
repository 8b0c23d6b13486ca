// The per-user folders the application uses. Each call looks the folder up again.
#pragma once

#include <filesystem>

#include "ports/error.h"

namespace orvanta {

class Folders {
 public:
  virtual ~Folders() = default;
  // The per-user data folder: the roaming data folder joined with the identifier.
  virtual Result<std::filesystem::path> data_dir() = 0;
  virtual Result<std::filesystem::path> downloads_dir() = 0;
};

}  // namespace orvanta
