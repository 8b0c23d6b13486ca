/*
 * Prepares the child's signal state, descriptors and argument array, then starts it and hands back
 * its pid; nothing here waits for the child, so reaping it is left to the caller.
 */
#include "shells/linux/spawn.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace orvanta::linux_shell {
namespace {

// posix_spawn's attribute and file-action objects, destroyed on every way out.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

std::expected<pid_t, int> spawn_program(const std::vector<std::string>& argv,
                                        const SpawnOptions& options) {
  SpawnSetup setup;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setsigdefault(&setup.attr, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.new_session) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&setup.attr, flags);
  if (options.input >= 0)
    posix_spawn_file_actions_adddup2(&setup.actions, options.input, STDIN_FILENO);
  if (options.output >= 0)
    posix_spawn_file_actions_adddup2(&setup.actions, options.output, STDOUT_FILENO);
  // File actions run in the order they were added, so this must stay after the dup2 calls: with
  // input 7, descriptor 7 is first copied to 0 and then closed with everything from 3 up.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);

  std::vector<char*> args;
  // These pointers borrow the strings in argv, which stay alive until posix_spawn returns.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // The error comes back as the return value, not through errno.
  const int rc = ::posix_spawn(&pid, args[0], &setup.actions, &setup.attr, args.data(), environ);
  if (rc != 0) return std::unexpected(rc);
  return pid;
}

}  // namespace orvanta::linux_shell
