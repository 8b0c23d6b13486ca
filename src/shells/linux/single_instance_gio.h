// One instance per profile: a lock file and a local socket in the per-user data folder, the
// folder that also holds the web profile. Two starts that would share a profile therefore share
// the lock, whatever else their environments say, and nothing another user can create in a
// shared folder stands in the way. A second start hands its working folder, arguments and
// activation token over the socket and exits.
#pragma once

#include <glib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ports/folders.h"
#include "shells/linux/gobject_ptr.h"
#include "ports/single_instance.h"

namespace orvanta::linux_shell {

// Where a hand-over's activation token goes while the application handles it: the window
// brought forward presents it, so desktops with focus-stealing prevention give it the focus.
class ActivationHost {
 public:
  virtual ~ActivationHost() = default;
  virtual void begin_activation(std::string token) = 0;
  // The hand-over has been handled; a token nobody used ends the launcher's busy feedback.
  virtual void end_activation() = 0;
};

class UnixSingleInstance final : public SingleInstance {
 public:
  explicit UnixSingleInstance(Folders& folders);
  // From now on each hand-over's token goes to `host` around the application's handling.
  void set_activation_host(ActivationHost* host) { activation_host_ = host; }
  ~UnixSingleInstance() override;

  Result<Role> acquire(std::string_view identifier, const Handover& mine) override;
  void listen(std::function<void(Handover)> on_handover) override;
  // Stops accepting and drops every open connection; the lock is kept until destruction.
  void stop_listening();

 private:
  struct Connection;
  static gboolean on_accept(gint fd, GIOCondition condition, gpointer self);
  static gboolean on_readable(gint fd, GIOCondition condition, gpointer connection);
  static gboolean on_stalled(gpointer connection);
  void finish(Connection* connection, bool deliver);

  Folders& folders_;
  ActivationHost* activation_host_ = nullptr;
  std::filesystem::path data_dir_;
  UniqueFd dir_fd_;  // the data folder, so a long path still fits a socket address
  UniqueFd lock_fd_;
  UniqueFd listen_fd_;
  GSourceId accept_source_;
  std::string socket_name_;
  std::function<void(Handover)> on_handover_;
  std::vector<std::unique_ptr<Connection>> connections_;
};

}  // namespace orvanta::linux_shell
