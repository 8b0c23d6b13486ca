// Hands addresses to the system's default handler (ShellExecuteExW, "open") and reveals files
// in an Explorer window with the file selected. Both need COM on the calling thread.
#pragma once

#include "ports/opener.h"

namespace orvanta::windows_shell {

class ShellOpener final : public Opener {
 public:
  // The system answers at once: `done` runs before these return.
  void open(const std::string& url, Done done) override;
  void reveal(const std::filesystem::path& file, Done done) override;

 private:
  static Status open_now(const std::string& url);
  static Status reveal_now(const std::filesystem::path& file);
};

}  // namespace orvanta::windows_shell
