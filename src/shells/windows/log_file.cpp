#include "shells/windows/log_file.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <system_error>

#include "shells/windows/wide_text.h"
#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {
namespace {

const char* level_name(LogLevel level) {
  switch (level) {
    case LogLevel::debug:
      return "debug";
    case LogLevel::milestone:
      return "info";
    case LogLevel::failure:
      return "failure";
  }
  return "";
}

}  // namespace

FileLog::FileLog(std::filesystem::path folder, std::uintmax_t cap)
    : folder_(std::move(folder)), cap_(cap) {
  if (!folder_.empty()) {
    file_ = folder_ / L"orvanta.log";
    previous_ = folder_ / L"orvanta.log.1";
  }
}

void FileLog::write(LogLevel level, std::string_view component, std::string_view text) {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ ", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  std::string line = std::string(stamp) + level_name(level) + " " + std::string(component) + ": " +
                     std::string(text) + "\r\n";
  OutputDebugStringW(to_wide(line).c_str());
  if (level == LogLevel::debug || file_.empty()) return;
  std::lock_guard lock(mutex_);
  append(line);
}

void FileLog::append(const std::string& line) {
  // A log that cannot be written is not worth failing anything for: each step gives up quietly.
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  const auto size = std::filesystem::file_size(file_, error);
  if (!error && size + line.size() > cap_) {
    // The previous file goes; this one becomes the previous. A second running start (one that
    // hands over) appends to the same file, so the file is opened for each line, shared.
    MoveFileExW(file_.c_str(), previous_.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  const UniqueFile file(CreateFileW(file_.c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  DWORD written = 0;
  WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace orvanta::windows_shell
