// Per-user folders from the XDG base-directory rules.
#pragma once

#include <optional>
#include <string>

#include "ports/folders.h"

namespace orvanta::linux_shell {

// A base directory from an XDG variable, which counts only when it holds an absolute path.
std::optional<std::filesystem::path> xdg_env_dir(const char* name);

class XdgFolders final : public Folders {
 public:
  explicit XdgFolders(std::string identifier) : identifier_(std::move(identifier)) {}
  Result<std::filesystem::path> data_dir() override;
  Result<std::filesystem::path> downloads_dir() override;

 private:
  std::string identifier_;
};

}  // namespace orvanta::linux_shell
