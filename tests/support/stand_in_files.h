// Files the adapter tests make and read back: stand-in programs (shell scripts) for the helpers
// the shell starts, and what those stand-ins leave behind.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace orvanta::testing {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// An executable /bin/sh script at `path` with `body` after its first line.
inline void write_script(const std::filesystem::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

}  // namespace orvanta::testing
