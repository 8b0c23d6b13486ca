// The per-user folders from the system's known folders: roaming application data (joined with
// the identifier) and Downloads.
#pragma once

#include <string>

#include "ports/folders.h"

namespace orvanta::windows_shell {

class KnownFolders final : public Folders {
 public:
  explicit KnownFolders(std::string identifier) : identifier_(std::move(identifier)) {}
  Result<std::filesystem::path> data_dir() override;
  Result<std::filesystem::path> downloads_dir() override;
  // The per-user local (not roaming) data folder joined with the identifier: what belongs to
  // this machine alone, such as the log.
  Result<std::filesystem::path> local_data_dir();

 private:
  std::string identifier_;
};

}  // namespace orvanta::windows_shell
