// Starting another program with posix_spawn, the way every child of the shell starts: default
// signal handling and an empty signal mask (a worker thread's mask and the program's handlers
// are not the child's), its standard input and output where the caller says, and no other
// descriptor of ours beyond standard error.
#pragma once

#include <sys/types.h>

#include <expected>
#include <string>
#include <vector>

namespace orvanta::linux_shell {

struct SpawnOptions {
  int input = -1;            // the child's standard input; -1 leaves it ours
  int output = -1;           // the child's standard output; -1 leaves it ours
  bool new_session = false;  // detached: a session of its own, no terminal of ours
};

// `argv[0]` is the program's path. The child's pid, or posix_spawn's error number.
std::expected<pid_t, int> spawn_program(const std::vector<std::string>& argv,
                                        const SpawnOptions& options);

}  // namespace orvanta::linux_shell
