#include "base/atomic_file.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>

#include "base/new_file.h"

namespace orvanta {
namespace {

constexpr std::string_view temporary_suffix = ".tmp";

// Writes of one target take turns: they share its single temporary name.
class TargetTurns {
 public:
  void take(const std::filesystem::path& target) {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [&] { return !busy_.contains(target); });
    busy_.insert(target);
  }
  void give_back(const std::filesystem::path& target) {
    {
      std::lock_guard lock(mutex_);
      busy_.erase(target);
    }
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  std::set<std::filesystem::path> busy_;
};

TargetTurns& turns() {
  static TargetTurns instance;
  return instance;
}

class Turn {
 public:
  explicit Turn(std::filesystem::path target) : target_(std::move(target)) {
    turns().take(target_);
  }
  ~Turn() { turns().give_back(target_); }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;

 private:
  const std::filesystem::path target_;
};

bool all_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Creates `temp` afresh (never through a link someone left at that name), writes `content`,
// forces it to the disk and closes it. Removes it on failure.
bool write_new_file(const std::filesystem::path& temp, std::string_view content) {
  std::error_code ec;
  std::filesystem::remove(temp, ec);  // a crashed run's temporary; a failure shows at the open
  return create_new_file(temp, content, Sync::to_disk);
}

}  // namespace

std::filesystem::path temporary_path_for(const std::filesystem::path& target) {
  auto temp = target;
  temp += std::string(temporary_suffix);
  return temp;
}

bool is_temporary_of(std::string_view name, std::string_view target) {
  if (target.empty() || !name.starts_with(target)) return false;
  std::string_view rest = name.substr(target.size());
  if (!rest.starts_with(temporary_suffix)) return false;
  rest.remove_prefix(temporary_suffix.size());
  if (rest.empty()) return true;
  // The earlier per-process form: "-<pid>-<n>".
  if (!rest.starts_with('-')) return false;
  rest.remove_prefix(1);
  const auto dash = rest.find('-');
  return dash != std::string_view::npos && all_digits(rest.substr(0, dash)) &&
         all_digits(rest.substr(dash + 1));
}

Status write_file_atomically(const std::filesystem::path& path, std::string_view content) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);  // an error shows at the open
  const Turn turn(path);
  const auto temp = temporary_path_for(path);
  if (!write_new_file(temp, content)) return fail("write", "cannot write " + temp.string());
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return fail("write", "cannot replace " + path.string());
  }
  return {};
}

void remove_stale_temporaries(const std::filesystem::path& dir,
                              std::span<const std::string_view> targets) {
  std::error_code ec;
  std::filesystem::directory_iterator entry(dir, ec);
  for (; !ec && entry != std::filesystem::directory_iterator(); entry.increment(ec)) {
    std::string name;
    try {
      const auto u8 = entry->path().filename().u8string();
      name.assign(u8.begin(), u8.end());
    } catch (...) {
      continue;  // a name the system cannot spell as UTF-8 is none of ours
    }
    const bool ours = std::ranges::any_of(
        targets, [&](std::string_view target) { return is_temporary_of(name, target); });
    std::error_code ignored;
    if (ours && !entry->is_directory(ignored)) std::filesystem::remove(entry->path(), ignored);
  }
}

}  // namespace orvanta
