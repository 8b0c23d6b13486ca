// Hands addresses to the system's default handler (ShellExecuteExW, "open") and reveals files
// in an Explorer window with the file selected. Both need COM on the calling thread.
#pragma once

#include "ports/opener.h"

namespace orvanta::windows_shell {

class ShellOpener final : public Opener {
 public:
  Status open(const std::string& url) override;
  Status reveal(const std::filesystem::path& file) override;
};

}  // namespace orvanta::windows_shell
