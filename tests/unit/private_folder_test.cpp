#include "base/private_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include "support/fake_platform.h"

namespace orvanta {
namespace {

#ifndef _WIN32
namespace fs = std::filesystem;
using testing::FakeFolders;

// Whom a test makes the owner of what is "another user's" (only root may give files away).
constexpr uid_t another_user = 65534;

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

void write(const fs::path& path, const std::string& content = "x") {
  std::ofstream(path, std::ios::binary) << content;
}

fs::path folder_with_mode(const fs::path& dir, mode_t mode) {
  fs::create_directories(dir);
  EXPECT_EQ(::chmod(dir.c_str(), mode), 0);
  return dir;
}

TEST(PrivateFolder, CreatedAndTightenedForItsOwnerAlone) {
  struct FolderCase {
    const char* what;
    std::optional<mode_t> existing;  // the folder's mode before, or no folder
    mode_t after;
  };
  const FolderCase cases[] = {
      {"created, parents and all", std::nullopt, 0700},
      {"an earlier version's open folder", 0755, 0700},
      {"open to its group only", 0770, 0700},
      {"already private", 0700, 0700},
      {"the owner's own lesser rights are kept", 0500, 0500},
  };
  FakeFolders folders;
  int n = 0;
  for (const auto& c : cases) {
    const fs::path dir = folders.root / ("case-" + std::to_string(n++)) / "share" / "app";
    if (c.existing) folder_with_mode(dir, *c.existing);
    EXPECT_TRUE(make_private_folder(dir)) << c.what;
    EXPECT_EQ(mode_of(dir), c.after) << c.what;
    ::chmod(dir.c_str(), 0700);  // so the fixture can remove it
  }
}

// A link at the folder's name is how people move a profile to another disk: the folder it leads
// to is the one used, so that one is made private. Whatever cannot be kept private is an error,
// and the folder stays as it was.
TEST(PrivateFolder, ALinkIsFollowedToAFolderThatThenIsPrivate) {
  struct LinkCase {
    const char* what;
    std::function<fs::path(const fs::path& root)> target;  // what the link leads to
    bool usable;
    std::optional<mode_t> target_after;  // the target's mode afterwards, when it is a folder
  };
  const bool root_user = ::geteuid() == 0;
  const LinkCase cases[] = {
      {"an open folder of the user's",
       [](const fs::path& r) { return folder_with_mode(r / "t", 0755); }, true, 0700},
      {"a chain of links",
       [](const fs::path& r) {
         folder_with_mode(r / "t", 0750);
         fs::create_directory_symlink(r / "t", r / "hop");
         return r / "hop";
       },
       true, 0700},
      {"nothing (dangling)", [](const fs::path& r) { return r / "gone"; }, false, std::nullopt},
      {"a file",
       [](const fs::path& r) {
         write(r / "f");
         return r / "f";
       },
       false, std::nullopt},
      {"another user's folder",
       [&](const fs::path& r) {
         auto t = folder_with_mode(r / "t", 0755);
         if (root_user) {
           EXPECT_EQ(::chown(t.c_str(), another_user, another_user), 0);
         }
         return t;
       },
       !root_user, root_user ? 0755 : 0700},
  };
  int n = 0;
  for (const auto& c : cases) {
    FakeFolders folders;
    const fs::path root = folders.root / ("case-" + std::to_string(n++));
    fs::create_directories(root);
    const fs::path target = c.target(root);
    const fs::path link = root / "share" / "app";
    fs::create_directories(link.parent_path());
    fs::create_directory_symlink(target, link);
    auto opened = open_private_folder(link);
    EXPECT_EQ(opened.has_value(), c.usable) << c.what;
    EXPECT_EQ(make_private_folder(link).has_value(), c.usable) << c.what;
    if (opened) {
      // The descriptor is the folder the link led to, not something at its name.
      struct stat held {
      }, at_target{};
      ASSERT_EQ(::fstat(opened->get(), &held), 0);
      ASSERT_EQ(::stat(target.c_str(), &at_target), 0);
      EXPECT_EQ(held.st_ino, at_target.st_ino) << c.what;
    }
    if (c.target_after) {
      struct stat st {};
      ASSERT_EQ(::stat(target.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, *c.target_after) << c.what;
    }
    EXPECT_EQ(fs::symlink_status(link).type(), fs::file_type::symlink) << c.what;
  }

  // Not a link, but something else at the name, or another user's folder, is refused too.
  FakeFolders folders;
  write(folders.root / "a-file");
  EXPECT_FALSE(make_private_folder(folders.root / "a-file"));
  if (root_user) {
    const auto theirs = folder_with_mode(folders.root / "theirs", 0755);
    ASSERT_EQ(::chown(theirs.c_str(), another_user, another_user), 0);
    EXPECT_FALSE(make_private_folder(theirs));
    EXPECT_EQ(mode_of(theirs), 0755);
  }
}

// The engine's cache and profile, as an earlier version left them: every folder 0755, every file
// 0644, with links inside that lead out of the tree.
TEST(PrivateFolder, ATreeBecomesItsOwnersAloneWithoutFollowingLinksInside) {
  FakeFolders folders;
  const fs::path outside = folder_with_mode(folders.root / "outside", 0755);
  write(outside / "notes.txt");
  ::chmod((outside / "notes.txt").c_str(), 0644);
  const fs::path cache = folders.root / "cache" / "app";
  const fs::path records = cache / "webkit" / "WebKitCache" / "Version 17" / "Records";
  for (auto dir = records; dir != cache.parent_path(); dir = dir.parent_path()) {
    folder_with_mode(dir, 0755);
  }
  const fs::path files[] = {cache / "webkit" / "hsts-storage.sqlite", records / "page-record",
                            cache / "top-file"};
  for (const auto& file : files) {
    write(file);
    ::chmod(file.c_str(), 0644);
  }
  ASSERT_EQ(::mkfifo((cache / "webkit" / "a-fifo").c_str(), 0644), 0);
  fs::create_symlink(outside / "notes.txt", records / "link-to-a-file");
  fs::create_directory_symlink(outside, cache / "webkit" / "link-to-a-folder");
  const bool root_user = ::geteuid() == 0;
  const fs::path theirs = cache / "theirs.txt";
  write(theirs);
  ::chmod(theirs.c_str(), 0644);
  if (root_user) {
    ASSERT_EQ(::chown(theirs.c_str(), another_user, another_user), 0);
  }

  ASSERT_TRUE(make_private_tree(cache));

  for (auto dir = records; dir != cache.parent_path(); dir = dir.parent_path()) {
    EXPECT_EQ(mode_of(dir), 0700) << dir;
  }
  for (const auto& file : files) EXPECT_EQ(mode_of(file), 0600) << file;
  EXPECT_EQ(mode_of(cache / "webkit" / "a-fifo"), 0600);
  EXPECT_EQ(mode_of(outside), 0755);
  EXPECT_EQ(mode_of(outside / "notes.txt"), 0644);
  EXPECT_EQ(mode_of(theirs), root_user ? 0644 : 0600);

  // What the engine creates later, with a umask that would leave it open to all, is private
  // too, in a folder that was there and in one it makes now (where the file system keeps
  // access lists, as the usual Linux ones do).
  char probe[64];
  if (::getxattr(records.c_str(), "system.posix_acl_default", probe, sizeof probe) < 0) {
    GTEST_SKIP() << "this file system keeps no access lists";
  }
  const mode_t old_mask = ::umask(022);
  write(records / "new-record");
  fs::create_directory(records / "new-partition");
  write(records / "new-partition" / "new-record");
  ::umask(old_mask);
  EXPECT_EQ(mode_of(records / "new-record"), 0600);
  EXPECT_EQ(mode_of(records / "new-partition"), 0700);
  EXPECT_EQ(mode_of(records / "new-partition" / "new-record"), 0600);
}

TEST(PrivateFolder, ATreeBehindALinkIsTheTreeItLeadsTo) {
  FakeFolders folders;
  const fs::path moved = folder_with_mode(folders.root / "other-disk" / "cache", 0755);
  folder_with_mode(moved / "webkit", 0755);
  write(moved / "webkit" / "cookies.sqlite");
  ::chmod((moved / "webkit" / "cookies.sqlite").c_str(), 0644);
  const fs::path link = folders.root / "cache" / "app";
  fs::create_directories(link.parent_path());
  fs::create_directory_symlink(moved, link);
  ASSERT_TRUE(make_private_tree(link));
  EXPECT_EQ(mode_of(moved), 0700);
  EXPECT_EQ(mode_of(moved / "webkit"), 0700);
  EXPECT_EQ(mode_of(moved / "webkit" / "cookies.sqlite"), 0600);
}
#endif

}  // namespace
}  // namespace orvanta
