// Known folders, the secure random generator and the opener's failures, against the system.
#include <gtest/gtest.h>

#include <array>

#include "shells/windows/folders_known.h"
#include "shells/windows/opener_shell.h"
#include "shells/windows/random_system.h"
#include "support/verifiers_from.h"

namespace orvanta::windows_shell {
namespace {

TEST(KnownFolders, ResolveTheRoamingDataAndDownloadsFolders) {
  KnownFolders folders("art.velkaro.studio");
  auto data = folders.data_dir();
  ASSERT_TRUE(data) << data.error().message;
  EXPECT_TRUE(data->is_absolute()) << data->string();
  EXPECT_EQ(data->filename(), "art.velkaro.studio");
  EXPECT_TRUE(std::filesystem::is_directory(data->parent_path())) << data->string();
  EXPECT_EQ(data->parent_path().filename(), "Roaming");

  auto downloads = folders.downloads_dir();
  ASSERT_TRUE(downloads) << downloads.error().message;
  EXPECT_TRUE(downloads->is_absolute()) << downloads->string();
  EXPECT_NE(*downloads, data->parent_path());
}

TEST(SystemRandom, DrawsAreDistinctFromEachSource) {
  for (auto source : {SystemRandom::Source::best, SystemRandom::Source::bcrypt_only}) {
    SystemRandom random(source);
    std::array<std::uint8_t, 32> first{}, second{};
    ASSERT_TRUE(random.fill(first));
    ASSERT_TRUE(random.fill(second));
    EXPECT_NE(first, second);
    EXPECT_NE(first, (std::array<std::uint8_t, 32>{}));
    if (source == SystemRandom::Source::bcrypt_only) {
      EXPECT_FALSE(random.uses_process_prng());
    } else {
      // Wine has no ProcessPrng; Windows 10 and later have.
      RecordProperty("process_prng", random.uses_process_prng() ? "yes" : "no");
    }
  }
  // Larger requests and an empty one.
  std::vector<std::uint8_t> large(1 << 20);
  EXPECT_TRUE(SystemRandom().fill(large));
  EXPECT_TRUE(SystemRandom().fill({}));
}

TEST(SystemRandom, GivesFreshVerifiers) {
  SystemRandom random;
  testing::expect_fresh_verifiers(random);
}

TEST(ShellOpener, FailuresAreReportedNotSwallowed) {
  ShellOpener opener;
  const auto missing = std::filesystem::temp_directory_path() / "orvanta-no-such-folder" / "nothing.orvanta-test";
  auto opened = opener.open(missing.string());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().code, "open-failed");
  auto revealed = opener.reveal(missing);
  ASSERT_FALSE(revealed);
  EXPECT_EQ(revealed.error().code, "reveal-failed");
}

}  // namespace
}  // namespace orvanta::windows_shell
