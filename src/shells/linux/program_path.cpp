/*
 * Asks the kernel for the running program's path through the /proc/self/exe link.
 */
#include "shells/linux/program_path.h"

#include <unistd.h>

#include <array>
#include <string>

namespace orvanta::linux_shell {

Result<std::filesystem::path> running_executable() {
  std::array<char, 4096> buffer{};
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return fail("executable", "cannot determine the program path");
  // readlink writes no terminator, so n alone marks the end.
  return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(n)));
}

}  // namespace orvanta::linux_shell
