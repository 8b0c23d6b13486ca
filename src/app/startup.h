// The start sequence: from the command line to the running event loop, the same on every
// platform. A shell's main builds its Desktop and calls run_application().
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ports/desktop.h"

namespace orvanta {

inline constexpr int fatal_exit_status = 101;

// True when any argument, the program path included, equals "--hidden" exactly.
bool is_hidden_start(const std::vector<std::string>& args);

// The report of a fatal start-up error: "failed to start <product name>: <message>".
std::string start_failure(std::string_view message);

// Writes `message` to the error output and answers the fatal exit status.
int fatal(std::string_view message);

// The whole start sequence: checks the dashboard origin, builds the settings, takes the
// single-instance lock (a second start hands over and answers 0), starts the toolkit and the
// services, builds and sets up the application, then runs the loop. Answers the process's exit
// status: 0, or 101 after a fatal start-up error on the error output.
int run_application(Desktop& desktop, const std::vector<std::string>& args);

}  // namespace orvanta
