// Runs a program without a shell (arguments with tabs or spaces need no quoting), with its
// standard input and output on /dev/null. Shared by the test fixtures and the benchmarks.
#pragma once

#include <string>
#include <vector>

namespace orvanta::testing {

struct ProgramRun {
  int status = -1;         // exit status, or -1 when it could not start or did not exit
  double cpu_seconds = 0;  // user + system time of the program
};

ProgramRun run_program(std::vector<std::string> args);

}  // namespace orvanta::testing
