// The system opener through GIO: the user's default handler for each scheme.
#pragma once

#include "platform/opener.h"

namespace orvanta::linux_shell {

class GioOpener final : public Opener {
 public:
  // Returns once the request is handed to GIO; the launch completes in the background.
  Status open(const std::string& url) override;
  Status reveal(const std::filesystem::path& file) override;
};

}  // namespace orvanta::linux_shell
