#include "base/background_writer.h"

#include "base/atomic_file.h"
#include "base/log.h"
#include "base/stoppable_wait.h"

namespace orvanta {

BackgroundWriter::BackgroundWriter(std::filesystem::path path)
    : path_(std::move(path)), thread_([this](std::stop_token stop) { run(stop); }) {}

BackgroundWriter::~BackgroundWriter() {
  thread_.request_stop();
  thread_.join();
}

void BackgroundWriter::write(std::string content) {
  {
    std::lock_guard lock(mutex_);
    pending_ = std::move(content);
  }
  wake_.notify_one();
}

void BackgroundWriter::flush() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !pending_ && !writing_; });
}

void BackgroundWriter::run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (true) {
    wait_stoppable(wake_, lock, stop, [this] { return pending_.has_value(); });
    if (!pending_) break;  // stopped with nothing left to write
    std::string content = std::move(*pending_);
    pending_.reset();
    writing_ = true;
    lock.unlock();
    // A failed write is dropped and logged: the next value tries again.
    logged("files", "writing " + path_.filename().string(), write_file_atomically(path_, content));
    lock.lock();
    writing_ = false;
    idle_.notify_all();
  }
}

}  // namespace orvanta
