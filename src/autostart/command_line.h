// Writing one argument of a Windows command line so that the system's command-line splitting
// (CommandLineToArgvW and the C runtime) reads it back unchanged.
#pragma once

#include <string>
#include <string_view>

namespace orvanta {

// Unchanged when it holds no space, tab or double quote and is not empty; otherwise quoted:
// backslashes doubled where a quote follows them, each quote escaped, "" for the empty one.
std::string quote_windows_argument(std::string_view argument);

}  // namespace orvanta
