// Known folders, the secure random generator and the opener's failures, against the system.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <optional>

#include "shells/windows/folders_known.h"
#include "shells/windows/log_file.h"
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
  const auto missing =
      std::filesystem::temp_directory_path() / "orvanta-no-such-folder" / "nothing.orvanta-test";
  std::optional<Status> opened;
  opener.open(missing.string(), [&](Status s) { opened = std::move(s); });
  ASSERT_TRUE(opened && !*opened);
  EXPECT_EQ(opened->error().code, "open-failed");
  std::optional<Status> revealed;
  opener.reveal(missing, [&](Status s) { revealed = std::move(s); });
  ASSERT_TRUE(revealed && !*revealed);
  EXPECT_EQ(revealed->error().code, "reveal-failed");
}

std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The log file rotates at its cap: the current file is never larger, the previous one is kept,
// the one before that goes; debug lines stay out of the file.
TEST(FileLog, RotatesAtItsCapKeepingOnePreviousFile) {
  const auto folder = std::filesystem::temp_directory_path() / "orvanta-log-test" / "logs";
  std::filesystem::remove_all(folder.parent_path());
  FileLog log(folder, 400);
  log.write(LogLevel::debug, "test", "for the debugger only");
  for (int i = 0; i < 30; ++i) log.write(LogLevel::failure, "test", "line " + std::to_string(i));
  log.write(LogLevel::milestone, "app", "the last line");

  const std::string current = contents(log.file());
  const std::string previous = contents(log.previous_file());
  EXPECT_LE(current.size(), 400u);
  EXPECT_LE(previous.size(), 400u);
  EXPECT_NE(current.find(" info app: the last line\r\n"), std::string::npos) << current;
  EXPECT_NE(previous.find(" failure test: line "), std::string::npos) << previous;
  // 31 lines of about 45 bytes are more than two files of 400 bytes hold: the oldest are gone.
  EXPECT_EQ((current + previous).find("line 0\r\n"), std::string::npos);
  EXPECT_EQ((current + previous).find("for the debugger only"), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
  std::filesystem::remove_all(folder.parent_path());
}

}  // namespace
}  // namespace orvanta::windows_shell
