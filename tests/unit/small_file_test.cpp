/*
 * Puts different things at a path and checks that read_small_file gives back either the whole
 * content or the fitting error code. Each Case builds its object through make; the loop then reads
 * the path with a fixed cap and compares one of the two outcomes. POSIX builds append rows for
 * FIFOs, links and a device, and have a separate test for a file without permissions.
 */
#include "base/small_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "support/fake_platform.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using testing::FakeFolders;

// The limit is inclusive: 64 bytes are read, 65 are refused as too large.
constexpr std::size_t cap = 64;

// The temporary stream closes at the end of the statement, so the content can be read back as soon
// as this returns.
void write(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Whether text holds a value decides which outcome is checked; code is ignored when it does. An
// empty string is still a value, so an empty file counts as a successful read.
struct Case {
  const char* what;
  std::function<void(const fs::path&)> make;  // puts something at the path
  std::optional<std::string> text;            // the content read, or nothing
  std::string_view code;                      // the error code when nothing
};

TEST(SmallFile, ReadsOnlySmallRegularFiles) {
  // The row with unusual bytes passes the length 4 because the literal begins with a NUL, which
  // would otherwise end the string at once. Its \r\n also shows that line ends are not translated.
  std::vector<Case> cases = {
      {"a small file",
       [](const fs::path& p) { write(p, "{\"main\": {}}\n"); },
       "{\"main\": {}}\n",
       {}},
      {"an empty file", [](const fs::path& p) { write(p, ""); }, "", {}},
      {"bytes of every value",
       [](const fs::path& p) { write(p, std::string("\0\xff\r\n", 4)); },
       std::string("\0\xff\r\n", 4),
       {}},
      {"exactly the cap",
       [](const fs::path& p) { write(p, std::string(cap, '[')); },
       std::string(cap, '['),
       {}},
      {"one byte past the cap", [](const fs::path& p) { write(p, std::string(cap + 1, '[')); },
       std::nullopt, small_file::too_large},
      {"ten megabytes of brackets",
       [](const fs::path& p) { write(p, std::string(10 * 1024 * 1024, '[')); }, std::nullopt,
       small_file::too_large},
      {"nothing there", [](const fs::path&) {}, std::nullopt, small_file::missing},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, std::nullopt,
       small_file::not_a_file},
      {"a folder holding files",
       [](const fs::path& p) {
         fs::create_directory(p);
         write(p / "inside", "x");
       },
       std::nullopt, small_file::not_a_file},
  };
#ifndef _WIN32
  // Links are followed, and the verdict is about what they lead to: a link to a small file is
  // read, one to a FIFO is refused. /dev/zero never reports an end, so it has to be refused by its
  // type.
  const std::vector<Case> posix_cases = {
      // Opening a FIFO for reading would wait for a writer for ever.
      {"a FIFO no one writes", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       std::nullopt, small_file::not_a_file},
      {"a link to a small file",
       [](const fs::path& p) {
         // A relative link target is resolved from the link's own folder, so the bare file name
         // state.json.target finds the file next to the link.
         write(p.string() + ".target", "linked");
         fs::create_symlink(p.filename().string() + ".target", p);
       },
       "linked",
       {}},
      {"a link to a FIFO",
       [](const fs::path& p) {
         // A failed assertion in here leaves only the lambda; the loop still goes on to read the
         // path.
         ASSERT_EQ(::mkfifo((p.string() + ".fifo").c_str(), 0600), 0);
         fs::create_symlink(p.filename().string() + ".fifo", p);
       },
       std::nullopt, small_file::not_a_file},
      {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       std::nullopt, small_file::not_a_file},
      {"a link to nowhere", [](const fs::path& p) { fs::create_symlink("gone", p); }, std::nullopt,
       small_file::missing},
      {"a link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
       std::nullopt, small_file::unreadable},
      {"under a file, not a folder", [](const fs::path& p) { write(p.parent_path(), ""); },
       std::nullopt, small_file::missing},
  };
  cases.insert(cases.end(), posix_cases.begin(), posix_cases.end());
#endif
  FakeFolders folders;
  int n = 0;
  for (const auto& c : cases) {
    const fs::path dir = folders.root / ("case-" + std::to_string(n++));
    fs::create_directories(dir);
    // This case needs a parent that is itself a file: make writes a plain file at "plain", and
    // state.json is then looked up beneath it. The text compared here must stay equal to the row's
    // description.
    const fs::path path = std::string_view(c.what) == "under a file, not a folder"
                              ? dir / "plain" / "state.json"
                              : dir / "state.json";
    c.make(path);
    const auto read = read_small_file(path, cap);
    if (c.text) {
      // The message is evaluated only when the assertion fails, so error() is not called on a
      // successful result.
      ASSERT_TRUE(read) << c.what << ": " << read.error().message;
      EXPECT_EQ(*read, *c.text) << c.what;
    } else {
      ASSERT_FALSE(read) << c.what;
      EXPECT_EQ(read.error().code, c.code) << c.what;
    }
  }
}

#ifndef _WIN32
TEST(SmallFile, AFileTheSystemRefusesIsUnreadable) {
  // The owner's permissions do not bind the superuser, who reads the file all the same.
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
  FakeFolders folders;
  const fs::path path = folders.root / "locked";
  write(path, "secret");
  // Even the owner loses read permission, while the file still exists, so the code must be
  // unreadable and not missing.
  fs::permissions(path, fs::perms::none);
  const auto read = read_small_file(path, cap);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().code, small_file::unreadable);
}

#endif

}  // namespace
}  // namespace orvanta
