/*
 * Runs download_end over a table of WebView2 download states, byte counts and paths, and checks
 * that it gives no result while a download is in progress and otherwise one holding the success
 * flag, the byte count and the path.
 */
#include "shells/windows/download_end.h"

#include <gtest/gtest.h>

namespace orvanta::windows_shell {
namespace {

TEST(DownloadEnd, TheRuntimesStateIsTheAccount) {
  struct Case {
    const char* name;
    COREWEBVIEW2_DOWNLOAD_STATE state;
    // Signed, while the expected count is unsigned: a received value of -1 has to come out as 0,
    // not wrap round to a huge number.
    INT64 received;
    std::wstring_view path;
    bool ended, succeeded;
    std::uint64_t counted;
    // An empty path is expected as no value, which differs from an optional holding an empty path.
    std::optional<std::filesystem::path> final_path;
  };
  const Case cases[] = {
      {"in progress: not ended", COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS, 10, L"C:\\d\\a.pdf",
       false, false, 0, std::nullopt},
      {"completed", COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED, 2048, L"C:\\d\\a.pdf", true, true, 2048,
       std::filesystem::path(L"C:\\d\\a.pdf")},
      {"completed and empty", COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED, 0, L"C:\\d\\a.pdf", true, true,
       0, std::filesystem::path(L"C:\\d\\a.pdf")},
      {"interrupted", COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED, 512, L"C:\\d\\a.pdf", true, false,
       512, std::filesystem::path(L"C:\\d\\a.pdf")},
      {"no path written", COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED, 0, L"", true, false, 0,
       std::nullopt},
      {"a negative count is none", COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED, -1, L"C:\\d\\a.pdf", true,
       true, 0, std::filesystem::path(L"C:\\d\\a.pdf")},
  };
  for (const auto& c : cases) {
    const auto end = download_end(c.state, c.received, c.path);
    // The assertion ends the test on a mismatch, so the dereferences further down run only when a
    // result was both expected and given.
    ASSERT_EQ(end.has_value(), c.ended) << c.name;
    if (!end) continue;
    EXPECT_EQ(end->engine_succeeded, c.succeeded) << c.name;
    EXPECT_EQ(end->received, c.counted) << c.name;
    EXPECT_EQ(end->final_path, c.final_path) << c.name;
    // The runtime's total is not the announced length.
    EXPECT_EQ(end->announced, std::nullopt) << c.name;
  }
}

}  // namespace
}  // namespace orvanta::windows_shell
