// One instance per user: a lock file and a local socket in a private per-user folder. A second
// start hands its working folder, arguments and activation token over the socket and exits.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/error.h"
#include "signin/handover.h"

namespace orvanta::linux_shell {

class SingleInstance {
 public:
  enum class Role { first, second };
  ~SingleInstance();

  // Takes the lock. When another instance holds it, sends `mine` and this start's activation
  // token to it (trying for about a second to find it, waiting at most 10 s for it to take the
  // message) and answers `second`.
  static Result<Role> acquire(const std::string& identifier, const Handover& mine,
                              const std::string& activation_token,
                              std::unique_ptr<SingleInstance>& out);

  using OnHandover = std::function<void(Handover handover, std::string activation_token)>;
  // Starts accepting hand-overs on the GLib main loop; `on_handover` runs on the loop thread.
  void listen(OnHandover on_handover);

 private:
  SingleInstance() = default;
  struct Connection;
  static int on_accept(int fd, unsigned condition, void* self);
  static int on_readable(int fd, unsigned condition, void* connection);
  static int on_stalled(void* connection);
  void finish(Connection* connection, bool deliver);

  int lock_fd_ = -1;
  int listen_fd_ = -1;
  unsigned accept_source_ = 0;
  std::string socket_path_;
  OnHandover on_handover_;
  std::vector<std::unique_ptr<Connection>> connections_;
};

}  // namespace orvanta::linux_shell
