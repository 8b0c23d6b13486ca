/*
 * Quotes arguments for the Exec line of a .desktop file and finds the path of the running program.
 */
#include "platform/linux/desktop_entry.h"

#include <array>
#include <unistd.h>

namespace orvanta::linux_shell {

std::string exec_argument(std::string_view argument) {
  constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`=%";
  std::string quoted;
  // An empty argument needs quotes too, or it would disappear from the command line.
  if (argument.find_first_of(reserved) == std::string_view::npos && !argument.empty()) {
    quoted = argument;
  } else {
    quoted.push_back('"');
    for (char c : argument) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
      quoted.push_back(c);
    }
    quoted.push_back('"');
  }
  // The value is then a string of the file: its own backslashes and '%' field codes escaped.
  std::string escaped;
  // This second pass must follow the quoting, as it also doubles the backslashes added there: a$b
  // becomes "a\$b" and is written to the file as "a\\$b".
  for (char c : quoted) {
    if (c == '\\') escaped += "\\\\";
    else if (c == '%') escaped += "%%";
    else escaped.push_back(c);
  }
  return escaped;
}

Result<std::filesystem::path> running_executable() {
  std::array<char, 4096> buffer{};
  // readlink() adds no terminating NUL, so the string below is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return fail("executable", "cannot determine the program path");
  return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(n)));
}

}  // namespace orvanta::linux_shell
