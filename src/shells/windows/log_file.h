// The log on Windows: a size-capped text file in the per-user local data folder, with the
// previous one kept beside it ("orvanta.log", "orvanta.log.1"), and every line also handed to
// OutputDebugString for a debugger. Debug lines go to the debugger only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>

#include "ports/log.h"

namespace orvanta::windows_shell {

class FileLog final : public Log {
 public:
  static constexpr std::uintmax_t default_cap = 1024 * 1024;

  // `folder` is made when the first line is written; an empty one writes no file.
  explicit FileLog(std::filesystem::path folder, std::uintmax_t cap = default_cap);

  void write(LogLevel level, std::string_view component, std::string_view text) override;

  const std::filesystem::path& file() const { return file_; }
  const std::filesystem::path& previous_file() const { return previous_; }

 private:
  void append(const std::string& line);

  std::mutex mutex_;
  std::filesystem::path folder_;
  std::filesystem::path file_;
  std::filesystem::path previous_;
  std::uintmax_t cap_;
};

}  // namespace orvanta::windows_shell
