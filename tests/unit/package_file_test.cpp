// The update package's file on disk: private, in a fresh folder of its own, removed unless the
// installer took it, and nothing left of a write that failed.
#include "update/package_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include "support/fake_platform.h"

namespace orvanta::update {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps Windows from translating line ends, so the text compares byte for byte with
// what was written.
std::string text_of(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// A view, not a copy: the text must outlive the span.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

#ifndef _WIN32
// lstat reports on the path itself, even if it is a link. The mask drops the file type and keeps
// the permission, set-id and sticky bits.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}
#endif

TEST(PackageFile, APrivateFileInAFreshFolderThatGoesUnlessHandedOver) {
  testing::FakeFolders dir;
  const fs::path root = dir.root / "updates";
  auto made_first = PackageFile::create(root);
  auto made_second = PackageFile::create(root);
  ASSERT_TRUE(made_first && made_second);
  // The optionals let reset() run each destructor at a chosen point, while the moved-from results
  // live on to the end of the test.
  std::optional<PackageFile> first(std::move(*made_first)), second(std::move(*made_second));
  EXPECT_NE(first->path().parent_path(), second->path().parent_path());
  EXPECT_EQ(first->path().parent_path().parent_path(), root);
  EXPECT_TRUE(first->path().parent_path().filename().string().starts_with("update-"));
#ifndef _WIN32
  EXPECT_EQ(mode_of(root), 0700u);
  EXPECT_EQ(mode_of(first->path().parent_path()), 0700u);
  EXPECT_EQ(mode_of(first->path()), 0600u);
#endif
  const std::string piece(100000, 'p');
  ASSERT_TRUE(first->write(bytes(piece)));
  ASSERT_TRUE(first->write(bytes("end")));
  ASSERT_TRUE(first->finish());
  EXPECT_FALSE(first->write(bytes("late")));  // nothing after finish
  // 100000 + 3: the refused "late" is not counted.
  EXPECT_EQ(first->size(), 100003u);
  EXPECT_EQ(text_of(first->path()), piece + "end");

  // Copied now, because the objects that give these paths are gone after reset().
  const fs::path dropped = first->path(), kept = second->path();
  second->hand_over();
  first.reset();
  second.reset();
  EXPECT_FALSE(fs::exists(dropped.parent_path()));
  EXPECT_TRUE(fs::exists(kept));

  // An earlier run's folders go; anything else there stays.
  std::ofstream(root / "not-ours") << "x";
  // The handed-over folder still has its "update-" name and is removed here, file included; the
  // plain file beside it is not.
  remove_package_leftovers(root);
  EXPECT_FALSE(fs::exists(kept.parent_path()));
  EXPECT_TRUE(fs::exists(root / "not-ours"));
}

TEST(PackageFile, AFolderThatCannotBeMadeOrAFailedWriteLeavesNothing) {
  testing::FakeFolders dir;
  fs::create_directories(dir.root);
  std::ofstream(dir.root / "a file") << "x";
  // A regular file stands where a parent folder is needed, so the folders cannot be created.
  auto refused = PackageFile::create(dir.root / "a file" / "updates");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code.empty(), false);
#ifndef _WIN32
  // A file size limit stands in for a full disk: the write stops part of the way.
  const fs::path root = dir.root / "updates";
  auto made = PackageFile::create(root);
  ASSERT_TRUE(made);
  std::optional<PackageFile> file(std::move(*made));
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Only the soft limit is lowered, so the process may raise it again. With SIGXFSZ ignored, a
  // write past 4096 bytes returns an error instead of ending the process.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string big(65536, 'x');
  // The limit holds for the whole process, so it is put back right after this write and before an
  // ASSERT can leave the test.
  const auto written = file->write(bytes(big));
  ::setrlimit(RLIMIT_FSIZE, &old);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, "file");
  file.reset();
  // The root itself must remain: is_empty throws if it does not exist.
  EXPECT_TRUE(fs::is_empty(root));
#endif
}

}  // namespace
}  // namespace orvanta::update
