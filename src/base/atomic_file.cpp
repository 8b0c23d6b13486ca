#include "base/atomic_file.h"

#include <atomic>
#include <cstdio>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace orvanta {

Status write_file_atomically(const std::filesystem::path& path, std::string_view content) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);  // an error shows at the open
  static std::atomic<unsigned> counter{0};
  auto temp = path;
  temp += ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  std::FILE* file = std::fopen(temp.string().c_str(), "wb");
  if (!file) return fail("write", "cannot create " + temp.string());
  const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  const bool flushed = std::fflush(file) == 0;
#ifndef _WIN32
  const bool synced = ::fsync(fileno(file)) == 0;
#else
  const bool synced = true;
#endif
  const bool closed = std::fclose(file) == 0;
  if (!(written && flushed && synced && closed)) {
    std::filesystem::remove(temp, ec);
    return fail("write", "cannot write " + temp.string());
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return fail("write", "cannot replace " + path.string());
  }
  return {};
}

}  // namespace orvanta
