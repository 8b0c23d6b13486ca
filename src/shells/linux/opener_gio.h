// The system opener through GIO: the user's default handler for each scheme.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "ports/opener.h"
#include "shells/linux/gobject_ptr.h"

namespace orvanta::linux_shell {

struct OpenerStep;

class GioOpener final : public Opener {
 public:
  // `bus` is the session bus, or null without one; it outlives the opener.
  explicit GioOpener(GDBusConnection* bus);
  // Launches still under way are cancelled: their `done` is dropped unrun.
  ~GioOpener() override;
  GioOpener(const GioOpener&) = delete;
  GioOpener& operator=(const GioOpener&) = delete;

  // Both return once the request is handed to GIO; `done` runs when the launch has ended.
  void open(const std::string& url, Done done) override;
  void reveal(const std::filesystem::path& file, Done done) override;

 private:
  std::unique_ptr<OpenerStep> pending(Done done, std::string folder_uri) const;

  GDBusConnection* bus_;
  GObjectPtr<GCancellable> cancel_;
};

}  // namespace orvanta::linux_shell
