// Where the main web view's downloads go: straight into the user's Downloads folder under a
// cleaned name no other file or running download has, and, once one has finished well, which
// file to show in a file manager. It never asks the user and never cancels a download.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/shell.h"
#include "downloads/file_names.h"
#include "platform/folders.h"

namespace orvanta {

class DownloadRouter {
 public:
  DownloadRouter(Shell& shell, Folders& folders, NameRules rules = host_name_rules)
      : shell_(shell), folders_(folders), rules_(rules) {}

  // The destination for a download of `url` that starts now, recorded until it ends; nothing
  // keeps the web view's own destination (no Downloads folder, or no free name).
  std::optional<std::filesystem::path> on_started(const std::string& url,
                                                  const std::filesystem::path& proposed);

  // Forgets the download; answers the absolute path of the file to reveal when it succeeded.
  std::optional<std::filesystem::path> on_finished(
      const std::string& url, const std::optional<std::filesystem::path>& final_path,
      bool success);

 private:
  Shell& shell_;
  Folders& folders_;
  NameRules rules_;
};

}  // namespace orvanta
