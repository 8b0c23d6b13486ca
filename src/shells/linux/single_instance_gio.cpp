#include "shells/linux/single_instance_gio.h"

#include <glib-unix.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include "base/edge.h"
#include "base/private_folder.h"
#include "build_config.h"
#include "instance/handover.h"
#include "instance/handover_frame.h"
#include "instance/instance_names.h"
#include "shells/linux/handover_journal.h"
#include "shells/linux/window_activation.h"

namespace orvanta::linux_shell {
namespace {

constexpr int send_timeout_seconds =
    std::chrono::duration_cast<std::chrono::seconds>(handover_reply_timeout).count();

// The socket is reached through the open data folder, so however long the folder's path is,
// the address stays short enough for sun_path.
sockaddr_un socket_address(int dir_fd, const std::string& name) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = "/proc/self/fd/" + std::to_string(dir_fd) + "/" + name;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  return addr;
}

// The data folder, made private and opened in one step (see open_private_folder). One that
// cannot be kept private (another user's, say, whose owner could plant a socket there) is never
// used.
Result<UniqueFd> open_private_dir(const std::filesystem::path& dir) {
  auto opened = open_private_folder(dir);
  if (!opened) return fail("single-instance", "the data folder: " + opened.error().message);
  return UniqueFd(opened->release());
}

// The second start: find the first instance, send, wait for its acknowledgement.
void hand_over(int dir_fd, const std::string& name, const Handover& mine) {
  const std::string message =
      encode_frame({handover_kind, encode_handover(mine), activation_token_from_environment()});
  const auto addr = socket_address(dir_fd, name);
  for (int look = 0; look < handover_looks; ++look) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
      timeval tv{send_timeout_seconds, 0};
      ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      std::size_t sent = 0;
      while (sent < message.size()) {
        ssize_t n = ::send(fd.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      char ack;
      if (sent == message.size()) (void)::recv(fd.get(), &ack, 1, 0);
      return;
    }
    std::this_thread::sleep_for(handover_look_interval);
  }
}

}  // namespace

struct UnixSingleInstance::Connection {
  UniqueFd fd;
  GSourceId read_source;
  GSourceId timeout_source;
  std::string buffer;
  UnixSingleInstance* owner = nullptr;
};

Result<SingleInstance::Role> UnixSingleInstance::acquire(std::string_view identifier,
                                                         const Handover& mine) {
  auto dir = folders_.data_dir();
  if (!dir) return std::unexpected(dir.error());
  auto dir_fd = open_private_dir(*dir);
  if (!dir_fd) return std::unexpected(dir_fd.error());
  const InstanceNames names = instance_names(identifier);
  const std::string lock_name = names.lock + ".lock";
  socket_name_ = names.window_class + ".sock";

  UniqueFd lock(
      ::openat(dir_fd->get(), lock_name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) return fail("single-instance", "cannot open " + (*dir / lock_name).string());
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK)
      return fail("single-instance", "cannot lock " + (*dir / lock_name).string());
    hand_over(dir_fd->get(), socket_name_, mine);
    return Role::second;
  }

  ::unlinkat(dir_fd->get(), socket_name_.c_str(),
             0);  // left by a crashed instance; the lock is ours
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  const auto addr = socket_address(dir_fd->get(), socket_name_);
  // The folder is private, and the socket is made private before anyone may connect.
  if (!listener ||
      ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::fchmodat(dir_fd->get(), socket_name_.c_str(), 0600, 0) != 0 ||
      ::listen(listener.get(), SOMAXCONN) != 0) {
    return fail("single-instance", "cannot listen on " + (*dir / socket_name_).string());
  }
  dir_fd_ = std::move(*dir_fd);
  data_dir_ = *dir;
  lock_fd_ = std::move(lock);
  listen_fd_ = std::move(listener);
  return Role::first;
}

UnixSingleInstance::UnixSingleInstance(Folders& folders) : folders_(folders) {}

UnixSingleInstance::~UnixSingleInstance() {
  stop_listening();
  if (listen_fd_) {
    listen_fd_.reset();
    ::unlinkat(dir_fd_.get(), socket_name_.c_str(), 0);
  }
}

void UnixSingleInstance::listen(std::function<void(Handover)> on_handover) {
  if (!listen_fd_) return;
  on_handover_ = std::move(on_handover);
  accept_source_ = GSourceId(g_unix_fd_add(listen_fd_.get(), G_IO_IN, &on_accept, this));
}

void UnixSingleInstance::stop_listening() {
  accept_source_.reset();
  connections_.clear();
  on_handover_ = nullptr;
}

gboolean UnixSingleInstance::on_accept(gint fd, GIOCondition, gpointer data) {
  auto* self = static_cast<UnixSingleInstance*>(data);
  UniqueFd client(::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!client) return G_SOURCE_CONTINUE;
  // Only this user's processes may hand over; anything else is closed unread.
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(client.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
      cred.uid != ::getuid()) {
    return G_SOURCE_CONTINUE;
  }
  auto connection = std::make_unique<Connection>();
  connection->owner = self;
  connection->read_source =
      GSourceId(g_unix_fd_add(client.get(), G_IO_IN, &on_readable, connection.get()));
  connection->timeout_source =
      GSourceId(g_timeout_add_seconds(send_timeout_seconds, &on_stalled, connection.get()));
  connection->fd = std::move(client);
  self->connections_.push_back(std::move(connection));
  return G_SOURCE_CONTINUE;
}

gboolean UnixSingleInstance::on_readable(gint fd, GIOCondition, gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  char chunk[4096];
  ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
  if (n <= 0) {
    // The source ends itself by its answer; the connection must not remove it again.
    connection->read_source.forget();
    connection->owner->finish(connection, false);
    return G_SOURCE_REMOVE;
  }
  connection->buffer.append(chunk, static_cast<std::size_t>(n));
  // An oversized message is refused from its header, long before it could all arrive.
  const FrameStatus status = read_frame(connection->buffer).status;
  if (status == FrameStatus::incomplete) return G_SOURCE_CONTINUE;
  connection->read_source.forget();
  connection->owner->finish(connection, status == FrameStatus::complete);
  return G_SOURCE_REMOVE;
}

gboolean UnixSingleInstance::on_stalled(gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  connection->timeout_source.forget();
  connection->owner->finish(connection, false);
  return G_SOURCE_REMOVE;
}

void UnixSingleInstance::finish(Connection* connection, bool deliver) {
  // Destroying the connection closes it and removes whichever of its sources are attached.
  auto it =
      std::ranges::find_if(connections_, [&](const auto& c) { return c.get() == connection; });
  if (it == connections_.end()) return;
  std::unique_ptr<Connection> owned = std::move(*it);
  connections_.erase(it);
  if (!deliver) return;
  FrameRead read = read_frame(owned->buffer);
  auto handover = decode_handover(read.frame.kind, read.frame.data);
  if (handover && on_handover_) {
    if constexpr (build::test_hooks) record_handover(data_dir_, *handover);
    if (activation_host_)
      activation_host_->begin_activation(std::move(read.frame.activation_token));
    at_edge("hand-over", [&] { on_handover_(std::move(*handover)); });
    if (activation_host_) activation_host_->end_activation();
  }
  // Every well-formed message is answered, whatever its kind, once it has been dealt with: a
  // second start that got its answer knows the first instance acted on it.
  const char ack = handover_answer;
  (void)::send(owned->fd.get(), &ack, 1, MSG_NOSIGNAL);
}

}  // namespace orvanta::linux_shell
