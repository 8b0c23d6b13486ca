/*
 * Decides by a file lock whether this process is the first instance, and carries a later start's
 * message to the first one over a Unix socket. The holder of the lock binds the socket, and
 * listen() attaches it to the GLib loop. A client that passes the user check gets a Connection
 * with a read source and a timeout source; on_readable() and on_stalled() both end in finish(),
 * which tears the connection down and delivers a complete hand-over. The lock is held until the
 * destructor has removed the socket file.
 */
#include "platform/linux/single_instance.h"

#include "platform/linux/edge.h"
#include "signin/handover_frame.h"
#include "signin/instance_names.h"

#include <glib-unix.h>
#include <glib.h>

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
#include <unistd.h>

namespace orvanta::linux_shell {
namespace {

// Whole seconds, as both timeval and g_timeout_add_seconds() take them. The limit applies on both
// ends of the socket.
constexpr int send_timeout_seconds =
    std::chrono::duration_cast<std::chrono::seconds>(handover_reply_timeout).count();

// A folder only this user can use. XDG_RUNTIME_DIR is that by definition; otherwise make one
// under /tmp and insist that it is ours and private, so nobody else can plant a socket.
Result<std::string> private_dir() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    struct stat st {};
    // The mask 077 covers all group and other permissions: mode 0700 passes, while 0750 leaves 050
    // and is turned down.
    if (::stat(runtime, &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 077) == 0) {
      return std::string(runtime);
    }
  }
  std::string dir = "/tmp/orvanta-" + std::to_string(::getuid());
  ::mkdir(dir.c_str(), 0700);
  struct stat st {};
  // The result of mkdir is ignored because the folder may remain from an earlier start; these
  // checks decide instead. lstat does not follow a symbolic link, so a link in the folder's place
  // fails S_ISDIR.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0) {
    return fail("single-instance", "no private runtime folder for the instance lock");
  }
  return dir;
}

sockaddr_un socket_address(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Copying one byte less than the array holds leaves the last zero of the initialised struct as
  // the terminator.
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  return addr;
}

// The second start: find the first instance, send, wait for its acknowledgement.
void hand_over(const std::string& path, const Handover& mine, const std::string& token) {
  const std::string message = encode_frame({handover_kind, encode_handover(mine), token});
  const auto addr = socket_address(path);
  // The first instance takes the lock before it binds its socket, so a connect can fail for a
  // moment. Each failed look is followed by a pause.
  for (int look = 0; look < handover_looks; ++look) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
      timeval tv{send_timeout_seconds, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      std::size_t sent = 0;
      // A stream socket may take only part of the message, so the rest is sent in further rounds.
      // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
      // process.
      while (sent < message.size()) {
        ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      char ack;
      // The byte's value does not matter. The wait ends with the answer, a closed connection or
      // the receive timeout, and is skipped when the message did not go out whole.
      if (sent == message.size()) (void)::recv(fd, &ack, 1, 0);
      ::close(fd);
      // Once connected there is no further attempt, even after a failed send, so the message is
      // not sent twice.
      return;
    }
    ::close(fd);
    std::this_thread::sleep_for(handover_look_interval);
  }
}

}  // namespace

// The state of one client. Its address is the callback data of both sources, so it is held by
// unique_ptr and stays in place when the vector grows. A source id of 0 means there is nothing to
// remove.
struct SingleInstance::Connection {
  int fd = -1;
  unsigned read_source = 0;
  unsigned timeout_source = 0;
  std::string buffer;
  SingleInstance* owner = nullptr;
};

Result<SingleInstance::Role> SingleInstance::acquire(const std::string& identifier,
                                                     const Handover& mine,
                                                     const std::string& activation_token,
                                                     std::unique_ptr<SingleInstance>& out) {
  auto dir = private_dir();
  if (!dir) return std::unexpected(dir.error());
  const InstanceNames names = instance_names(identifier);
  const std::string lock_path = *dir + "/" + names.lock + ".lock";
  const std::string socket_path = *dir + "/" + names.window_class + ".sock";

  // O_CLOEXEC matters for the lock: a program started from here would otherwise inherit the
  // descriptor and could keep the lock after this process ends.
  int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd < 0) return fail("single-instance", "cannot open " + lock_path);
  // The kernel drops the lock when its holder dies, so the lock file itself may stay behind
  // without blocking the next start. LOCK_NB makes a held lock answer at once.
  if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock_fd);
    if (errno != EWOULDBLOCK) return fail("single-instance", "cannot lock " + lock_path);
    hand_over(socket_path, mine, activation_token);
    return Role::second;
  }

  // The constructor is private, which rules out make_unique. Once the descriptor is stored below,
  // the destructor cleans up on the failing return as well.
  std::unique_ptr<SingleInstance> self(new SingleInstance());
  self->lock_fd_ = lock_fd;
  self->socket_path_ = socket_path;
  ::unlink(socket_path.c_str());  // left by a crashed instance; we hold the lock now
  self->listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const auto addr = socket_address(socket_path);
  if (self->listen_fd_ < 0 ||
      ::bind(self->listen_fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(socket_path.c_str(), 0600) != 0 || ::listen(self->listen_fd_, SOMAXCONN) != 0) {
    return fail("single-instance", "cannot listen on " + socket_path);
  }
  // The kernel queues connections from here on, so a second start that comes during set-up can
  // connect and waits until listen() begins to accept.
  out = std::move(self);
  return Role::first;
}

SingleInstance::~SingleInstance() {
  // The sources go first, as they hold plain pointers to this object and to its connections.
  if (accept_source_) g_source_remove(accept_source_);
  for (auto& c : connections_) {
    if (c->read_source) g_source_remove(c->read_source);
    if (c->timeout_source) g_source_remove(c->timeout_source);
    ::close(c->fd);
  }
  // The socket file is removed while the lock is still held. In the other order a new first
  // instance could already have bound the same path, and this unlink would delete its socket.
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    ::unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

void SingleInstance::listen(OnHandover on_handover) {
  on_handover_ = std::move(on_handover);
  accept_source_ = g_unix_fd_add(listen_fd_, G_IO_IN,
                                 reinterpret_cast<GUnixFDSourceFunc>(&SingleInstance::on_accept),
                                 this);
}

int SingleInstance::on_accept(int fd, unsigned, void* data) {
  auto* self = static_cast<SingleInstance*>(data);
  int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  // A failed accept concerns that one client only; the source stays and the listener goes on.
  if (client < 0) return G_SOURCE_CONTINUE;
  // Only this user's processes may hand over; anything else is closed unread.
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
    ::close(client);
    return G_SOURCE_CONTINUE;
  }
  auto connection = std::make_unique<Connection>();
  connection->fd = client;
  connection->owner = self;
  connection->read_source = g_unix_fd_add(
      client, G_IO_IN, reinterpret_cast<GUnixFDSourceFunc>(&SingleInstance::on_readable),
      connection.get());
  // Started once per connection and not renewed when data arrives, so a client that sends in small
  // pieces still has to finish within the limit.
  connection->timeout_source = g_timeout_add_seconds(
      send_timeout_seconds, reinterpret_cast<GSourceFunc>(&SingleInstance::on_stalled),
      connection.get());
  self->connections_.push_back(std::move(connection));
  return G_SOURCE_CONTINUE;
}

int SingleInstance::on_readable(int fd, unsigned, void* data) {
  auto* connection = static_cast<Connection*>(data);
  char chunk[4096];
  ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
  // Zero means the peer closed before a whole frame had arrived, so nothing is delivered.
  if (n <= 0) {
    // This source is being dispatched and is removed by the return value. Clearing the id keeps
    // finish() from removing it as well. finish() frees the connection, so it must not be touched
    // afterwards.
    connection->read_source = 0;
    connection->owner->finish(connection, false);
    return G_SOURCE_REMOVE;
  }
  connection->buffer.append(chunk, static_cast<std::size_t>(n));
  // An oversized message is refused from its header, long before it could all arrive.
  const FrameStatus status = read_frame(connection->buffer).status;
  // A frame may arrive in several reads, so the whole buffer is examined again each time. Any
  // status other than incomplete ends the connection, but only a complete frame is answered and
  // delivered.
  if (status == FrameStatus::incomplete) return G_SOURCE_CONTINUE;
  connection->read_source = 0;
  connection->owner->finish(connection, status == FrameStatus::complete);
  return G_SOURCE_REMOVE;
}

int SingleInstance::on_stalled(void* data) {
  auto* connection = static_cast<Connection*>(data);
  // As with the read source, the return value removes this one, so finish() must find no id here.
  connection->timeout_source = 0;
  connection->owner->finish(connection, false);
  return G_SOURCE_REMOVE;
}

void SingleInstance::finish(Connection* connection, bool deliver) {
  std::optional<Handover> handover;
  std::string token;
  if (deliver) {
    FrameRead read = read_frame(connection->buffer);
    // An empty result means the message is still acknowledged, but the handler is not called.
    handover = decode_handover(read.frame.kind, read.frame.data);
    token = std::move(read.frame.activation_token);
    const char ack = handover_answer;  // every well-formed message, whatever its kind
    (void)::send(connection->fd, &ack, 1, MSG_NOSIGNAL);
  }
  if (connection->read_source) g_source_remove(connection->read_source);
  if (connection->timeout_source) g_source_remove(connection->timeout_source);
  ::close(connection->fd);
  // Destroys the connection together with its buffer; the hand-over and the token were moved into
  // locals before this.
  std::erase_if(connections_, [&](const auto& c) { return c.get() == connection; });
  // Runs last, when the sender has its answer and the connection is gone, so a slow handler does
  // not keep the second start waiting. Without a handler the message is dropped.
  if (handover && on_handover_) {
    at_edge("hand-over", [&] { on_handover_(std::move(*handover), std::move(token)); });
  }
}

}  // namespace orvanta::linux_shell
