// Writes one file off the loop thread: a write with an fsync takes milliseconds, and the loop
// must never wait for a disk. Only the latest content matters (a page address, a window's
// place), so a newer value replaces one still waiting; every write is atomic.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace orvanta {

class BackgroundWriter {
 public:
  explicit BackgroundWriter(std::filesystem::path path);
  // Writes what is still waiting, then stops: nothing handed over is lost at exit.
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Returns at once; the content is written soon after, unless newer content replaces it.
  void write(std::string content);
  // Waits until everything handed over so far is on disk (or failed).
  void flush();

 private:
  void run(std::stop_token stop);

  const std::filesystem::path path_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::condition_variable idle_;
  std::optional<std::string> pending_;
  bool writing_ = false;
  std::jthread thread_;  // last: started once everything above exists
};

}  // namespace orvanta
