/*
 * Exercises, on real folders, the replacement of a file as a whole through a temporary, and the
 * removal of temporaries left by killed runs. One naming rule ties the functions together: the
 * name the writer uses must be one the recogniser accepts, and the clean-up is held to the same
 * rule. The tests take the rule first, then the clean-up, then writes that succeed, compete
 * between threads or fail. The write tests look for leftover temporaries as well as at the
 * content.
 */
#include "base/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_platform.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using testing::FakeFolders;

// Reads in binary so that Windows does not translate line ends. A file that cannot be opened gives
// an empty string, the same as an empty file.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lists files and folders alike, without descending. The set removes the unspecified order of
// directory iteration, so results compare directly.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

// A temporary is the full target name plus ".tmp", optionally followed by exactly two groups of
// digits, each after a dash. So "last-page.txt.tmp-1-17" matches, "last-page.txt.tmp-1-2-3" has a
// group too many, and "last-page.tmp" replaces the extension instead of adding to it.
TEST(AtomicFile, TemporaryNamingRule) {
  struct Case {
    const char* name;
    const char* target;
    bool temporary;
  };
  const Case cases[] = {
      {"last-page.txt.tmp", "last-page.txt", true},
      {"last-page.txt.tmp-4242-0", "last-page.txt", true},  // left by earlier versions
      {"last-page.txt.tmp-1-17", "last-page.txt", true},
      {".window-state.json.tmp", ".window-state.json", true},
      {".window-state.json.tmp-99-3", ".window-state.json", true},
      // Look-alikes: the target itself, other files, broken or extended forms.
      {"last-page.txt", "last-page.txt", false},
      {"last-page.txt.tmp-", "last-page.txt", false},
      {"last-page.txt.tmp-12", "last-page.txt", false},
      {"last-page.txt.tmp-12-", "last-page.txt", false},
      {"last-page.txt.tmp--3", "last-page.txt", false},
      {"last-page.txt.tmp-a-1", "last-page.txt", false},
      {"last-page.txt.tmp-1-2-3", "last-page.txt", false},
      {"last-page.txt.tmp-1-2.bak", "last-page.txt", false},
      {"last-page.txt.tmpl", "last-page.txt", false},
      {"last-page.txt.bak", "last-page.txt", false},
      {"old-last-page.txt.tmp", "last-page.txt", false},
      {"notes.txt.tmp-1-2", "last-page.txt", false},
      {"last-page.tmp", "last-page.txt", false},
      {"tray-hint", "tray-hint", false},
      {".tmp", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_temporary_of(c.name, c.target), c.temporary) << c.name << " of " << c.target;
  }
  // Ties the name that is made to the name that is recognised. If the two drifted apart, the
  // clean-up would miss what a killed run leaves. The rule works on bare names, hence filename().
  EXPECT_TRUE(is_temporary_of(temporary_path_for("dir/last-page.txt").filename().string(),
                              "last-page.txt"));
}

TEST(AtomicFile, StaleTemporariesOfTheNamedFilesGoAndNothingElse) {
  FakeFolders folders;
  const fs::path dir = folders.root;
  const std::array<std::string_view, 2> targets{"last-page.txt", ".window-state.json"};
  const std::vector<std::string> debris{"last-page.txt.tmp", "last-page.txt.tmp-4242-0",
                                        "last-page.txt.tmp-4242-1", ".window-state.json.tmp-7-0"};
  // Near misses that must survive: the targets themselves, unrelated files, a well-formed
  // temporary of a file not in the list ("notes.txt.tmp-1-2"), and one with a letter where digits
  // belong.
  const std::set<std::string> kept{
      "last-page.txt",     ".window-state.json",    "tray-hint",         "autostart-set",
      "notes.txt.tmp-1-2", "last-page.txt.tmp-x-1", "last-page.txt.bak", "art.velkaro.studio.lock"};
  // The unnamed stream closes at the end of the statement, so the bytes are written before the
  // clean-up runs.
  for (const auto& name : debris) std::ofstream(dir / name) << "half an addr";
  // Each file holds its own name, which lets the check below notice changed content without a
  // second table.
  for (const auto& name : kept) std::ofstream(dir / name) << name;
  // A folder of that name is not a temporary we wrote: it stays with its content.
  fs::create_directories(dir / "last-page.txt.tmp-5-5" / "inside");

  remove_stale_temporaries(dir, targets);

  auto expected = kept;
  expected.insert("last-page.txt.tmp-5-5");
  // Comparing the whole listing proves both halves at once: the debris is gone and nothing else
  // is.
  EXPECT_EQ(names_in(dir), expected);
  for (const auto& name : kept) EXPECT_EQ(read_file(dir / name), name);
  remove_stale_temporaries(dir / "missing", targets);  // no folder: nothing to do, no error
}

TEST(AtomicFile, ReplacesWholeAndLeavesNoTemporary) {
  FakeFolders folders;
  const fs::path target = folders.root / "new" / "last-page.txt";
  // The folder "new" does not exist yet, so the first write has to create it; the second then
  // replaces an existing file.
  ASSERT_TRUE(write_file_atomically(target, "https://dash.example/a"));
  ASSERT_TRUE(write_file_atomically(target, "https://dash.example/b"));
  EXPECT_EQ(read_file(target), "https://dash.example/b");
  EXPECT_EQ(names_in(target.parent_path()), std::set<std::string>{"last-page.txt"});
}

TEST(AtomicFile, AStaleTemporaryIsReplacedNotFollowed) {
  FakeFolders folders;
  const fs::path target = folders.root / "last-page.txt";
  // The temporary's name depends only on the target, so the test can plant a file exactly where
  // the next write will put its own.
  const fs::path temp = temporary_path_for(target);
  // A killed run's temporary, longer than the new content: nothing of it may survive.
  std::ofstream(temp) << "https://dash.example/a-much-longer-address-from-a-killed-run";
  ASSERT_TRUE(write_file_atomically(target, "https://dash.example/b"));
  EXPECT_EQ(read_file(target), "https://dash.example/b");
  EXPECT_FALSE(fs::exists(temp));
#ifndef _WIN32
  // A link at the temporary's name is replaced, never written through.
  const fs::path elsewhere = folders.root / "elsewhere.txt";
  std::ofstream(elsewhere) << "keep me";
  fs::create_symlink(elsewhere, temp);
  ASSERT_TRUE(write_file_atomically(target, "https://dash.example/c"));
  EXPECT_EQ(read_file(target), "https://dash.example/c");
  EXPECT_EQ(read_file(elsewhere), "keep me");
  // Reading follows links, so the content check alone could not tell a real file from the link
  // itself moved into place.
  EXPECT_FALSE(fs::is_symlink(target));
#endif
}

// Writers of one target share one temporary name, so without turns they would disturb each other's
// half-written file. Six threads make 40 writes each, 240 in all, and none may fail.
TEST(AtomicFile, WritersOfOneFileTakeTurns) {
  FakeFolders folders;
  const fs::path target = folders.root / "last-page.txt";
  constexpr int writers = 6;
  constexpr int writes = 40;
  std::vector<std::string> contents;
  // Each writer has its own letter and length, from 1000 times "a" to 4500 times "f", so a mixed
  // or cut-off result equals none of them.
  for (int w = 0; w < writers; ++w) contents.push_back(std::string(1000 + w * 700, char('a' + w)));
  // One slot per thread, so the counts need no lock.
  std::vector<int> failures(writers, 0);
  {
    // Each jthread joins when the vector is destroyed, so the inner block ends only after the last
    // write and the checks below read settled data.
    std::vector<std::jthread> threads;
    for (int w = 0; w < writers; ++w) {
      // The index is copied because the loop goes on changing it; what is captured by reference
      // outlives the threads.
      threads.emplace_back([&, w] {
        for (int i = 0; i < writes; ++i) {
          if (!write_file_atomically(target, contents[w])) ++failures[w];
        }
      });
    }
  }
  EXPECT_EQ(failures, std::vector<int>(writers, 0));
  // One writer's content, whole; no temporary left behind.
  const std::string final = read_file(target);
  // Which writer finishes last is not fixed, so any one complete content is accepted.
  EXPECT_NE(std::find(contents.begin(), contents.end(), final), contents.end());
  EXPECT_EQ(names_in(folders.root), std::set<std::string>{"last-page.txt"});
}

TEST(AtomicFile, AFailedWriteLeavesTheTargetAndNoTemporary) {
  FakeFolders folders;
  const fs::path target = folders.root / "last-page.txt";
  ASSERT_TRUE(write_file_atomically(target, "old"));
  // The target's place is taken by a folder with content: the rename cannot replace it.
  const fs::path blocked = folders.root / "blocked";
  fs::create_directories(blocked / "inside");
  EXPECT_FALSE(write_file_atomically(blocked, "new"));
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  // This failure comes at the rename, after the temporary was written, so the writer has to remove
  // it itself.
  EXPECT_FALSE(fs::exists(temporary_path_for(blocked)));
  // A parent that is a file: nothing can be created.
  EXPECT_FALSE(write_file_atomically(target / "below", "new"));
  // The target served as the parent in the last attempt, so this shows it was not altered to make
  // room for a folder.
  EXPECT_EQ(read_file(target), "old");
}

}  // namespace
}  // namespace orvanta
