// mark_once: one winner per marker, across threads as across processes.
#include "base/mark_once.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "support/fake_platform.h"

namespace orvanta {
namespace {

using testing::FakeFolders;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(MarkOnceTest, CreatesFolderAndMarkerOnlyTheFirstTime) {
  FakeFolders folders;
  ASSERT_FALSE(std::filesystem::exists(folders.root / "data"));
  EXPECT_TRUE(mark_once(folders, "tray-hint"));
  EXPECT_EQ(read_file(folders.root / "data" / "tray-hint"), "1");
  EXPECT_FALSE(mark_once(folders, "tray-hint"));
  EXPECT_TRUE(mark_once(folders, "autostart-set"));  // markers are independent

  std::filesystem::remove(folders.root / "data" / "tray-hint");
  EXPECT_TRUE(mark_once(folders, "tray-hint"));
}

TEST(MarkOnceTest, AnswersFalseWhenTheMarkerCannotBeMade) {
  struct Case {
    const char* name;
    void (*arrange)(FakeFolders&);
    const char* marker;
  };
  const Case cases[] = {
      // A regular file where the data folder should be: nothing can be created below it, even
      // for root, who ignores permission bits.
      {"data_folder_is_a_file", [](FakeFolders& f) { std::ofstream(f.root / "data") << "x"; },
       "tray-hint"},
      {"data_folder_unresolvable", [](FakeFolders& f) { f.data_fails = true; }, "tray-hint"},
      {"marker_path_is_a_folder",
       [](FakeFolders& f) { std::filesystem::create_directories(f.root / "data" / "tray-hint"); },
       "tray-hint"},
      {"name_with_a_folder_part", [](FakeFolders&) {}, "../tray-hint"},
      {"empty_name", [](FakeFolders&) {}, ""},
  };
  for (const Case& c : cases) {
    FakeFolders folders;
    c.arrange(folders);
    EXPECT_FALSE(mark_once(folders, c.marker)) << c.name;
    EXPECT_FALSE(mark_once(folders, c.marker)) << c.name << " (again)";
  }
}

// Holds every racer until the last one arrives. Not std::latch: mingw's libstdc++ 12 has no
// futex, and its fallback wait reads the count before taking the lock that the wake-up never
// takes, so a racer can miss the last arrival and sleep for ever (seen under wine).
class StartGate {
 public:
  explicit StartGate(int expected) : left_(expected) {}
  void arrive_and_wait() {
    std::unique_lock lock(mutex_);
    if (--left_ == 0) {
      opened_.notify_all();
      return;
    }
    opened_.wait(lock, [this] { return left_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  int left_;
};

TEST(MarkOnceTest, ExactlyOneOfManyRacingCallersWins) {
  constexpr int rounds = 50;
  constexpr int racers = 8;
  for (int round = 0; round < rounds; ++round) {
    FakeFolders folders;
    StartGate start(racers);
    std::atomic<int> winners{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < racers; ++i) {
      threads.emplace_back([&] {
        start.arrive_and_wait();
        if (mark_once(folders, "tray-hint")) winners.fetch_add(1);
      });
    }
    for (auto& t : threads) t.join();
    ASSERT_EQ(winners.load(), 1) << "round " << round;
  }
}

}  // namespace
}  // namespace orvanta
