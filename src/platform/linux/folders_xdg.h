// Per-user folders from the XDG base-directory rules.
#pragma once

#include <string>

#include "platform/folders.h"

namespace orvanta::linux_shell {

class XdgFolders final : public Folders {
 public:
  explicit XdgFolders(std::string identifier) : identifier_(std::move(identifier)) {}
  Result<std::filesystem::path> data_dir() override;
  Result<std::filesystem::path> downloads_dir() override;

 private:
  std::string identifier_;
};

}  // namespace orvanta::linux_shell
