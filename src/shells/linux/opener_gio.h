// The system opener through GIO: the user's default handler for each scheme.
#pragma once

#include <gio/gio.h>

#include "ports/opener.h"

namespace orvanta::linux_shell {

class GioOpener final : public Opener {
 public:
  // `bus` is the session bus, or null without one; it outlives the opener.
  explicit GioOpener(GDBusConnection* bus) : bus_(bus) {}
  // Returns once the request is handed to GIO; the launch completes in the background.
  Status open(const std::string& url) override;
  Status reveal(const std::filesystem::path& file) override;

 private:
  GDBusConnection* bus_;
};

}  // namespace orvanta::linux_shell
