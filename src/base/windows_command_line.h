// Writing one argument of a Windows command line so that the system's command-line splitting
// (CommandLineToArgvW and the C runtime) reads it back unchanged. Used for the start-at-login
// value and the installers' command lines.
#pragma once

#include <string>
#include <string_view>

namespace orvanta {

// Unchanged when it holds no white space or double quote and is not empty (unless
// `always_quote`); otherwise quoted: backslashes doubled where a quote follows them, each quote
// escaped, "" for the empty one.
std::string quote_windows_argument(std::string_view argument, bool always_quote = false);

}  // namespace orvanta
