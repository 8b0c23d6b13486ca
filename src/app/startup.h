// The start sequence's pure pieces: the one start-up flag and the fatal exit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

inline constexpr int fatal_exit_status = 101;
inline constexpr std::string_view hidden_flag = "--hidden";
inline constexpr std::string_view start_failure = "failed to start Orvanta Studio";

// True when any argument, the program path included, equals "--hidden" exactly.
bool is_hidden_start(const std::vector<std::string>& args);

// Writes `message` to the error output and answers the fatal exit status.
int fatal(std::string_view message);

}  // namespace orvanta
