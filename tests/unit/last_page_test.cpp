/*
 * Checks which page addresses may be remembered, how the stored one is read back, and what address
 * the next start uses. load_last_page returns the trimmed file text without judging it;
 * LastPageStore takes that text and falls back to the origin if the page rule rejects it.
 * remember_page changes the answer of start_url at once, while the file is written away from the
 * caller. A test that looks at the file therefore has to call flush or destroy the store first.
 */
#include "bridge/last_page.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/fake_platform.h"

namespace orvanta {
namespace {

using testing::FakeFolders;

const url::Url origin = *url::Url::parse("https://dash.example");

// Binary mode keeps line endings as they are on disk. A file that can't be opened reads as an
// empty string, so absence has to be tested with exists.
std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An ofstream does not create missing folders, so they are made first. The temporary stream closes
// at the end of the statement, and the content is on file before the caller goes on.
void write(const std::filesystem::path& p, std::string_view content) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

TEST(LastPage, RememberableRule) {
  // Origins are compared after parsing, so the default port and the host's case don't matter, but
  // another port or scheme does. Only the path is matched against the excluded pages, with case:
  // "/login" in a query or fragment is harmless, and "/LOGIN" is kept. The slash counts too:
  // "/v1/x" is refused, "/v1" is not.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"https://dash.example/projects/42?tab=files", true},
      {"https://dash.example:443/home", true},
      {"https://DASH.example/home", true},
      {"https://dash.example/login", false},
      {"https://dash.example/signup", false},
      {"https://dash.example/auth/callback", false},
      {"https://dash.example/invite/abc", false},
      {"https://dash.example/apply", false},
      {"https://dash.example/team/joinery", false},
      {"https://dash.example/v1/x", false},
      {"https://dash.example/api/x", false},
      {"https://dash.example/v1", true},
      {"https://dash.example/settings/api-keys", true},
      {"https://dash.example/home?next=/login", true},
      {"https://dash.example/home#/login", true},
      {"https://dash.example/LOGIN", true},
      {"http://dash.example/home", false},
      {"https://other.example/home", false},
      {"https://dash.example:8443/home", false},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(is_rememberable_page(*url::Url::parse(text), origin), expected) << text;
  }
}

TEST(LastPage, LoadAtStart) {
  // The first value is the file's content, the second the loaded result. An empty file gives an
  // empty string, whereas a missing, non-UTF-8 or oversized one gives nullopt. Text that is no
  // address passes through, since start_url deals with it later.
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
      {std::nullopt, std::nullopt},  // no file
      {"https://dash.example/a\n", "https://dash.example/a"},
      {"\xE2\x80\x83 https://dash.example/a \r\n", "https://dash.example/a"},  // em space, CRLF
      {"", ""},
      {"not an address", "not an address"},
      {"https://dash.example/\xff", std::nullopt},  // not UTF-8
      {std::string(70 * 1024, 'a'), std::nullopt},  // far too long to be an address
  };
  for (const auto& [content, expected] : cases) {
    FakeFolders folders;
    // nullopt leaves the file out, while "" creates an empty one; these are two separate cases.
    if (content) write(*folders.data_dir() / "last-page.txt", *content);
    // Cutting the text to 40 characters keeps the 70 KiB row out of the failure message.
    EXPECT_EQ(load_last_page(folders), expected) << (content ? content->substr(0, 40) : "<none>");
  }
  // A data folder that can't be determined counts like a missing file and must not raise an error
  // at start.
  FakeFolders broken;
  broken.data_fails = true;
  EXPECT_EQ(load_last_page(broken), std::nullopt);
}

TEST(LastPage, StartUrlDecision) {
  // The loaded text goes through the same page rule as a visited page, so a sign-in page or
  // foreign origin found in the file leads to the origin instead.
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, "https://dash.example/"},
      {"", "https://dash.example/"},
      {"garbage", "https://dash.example/"},
      {"https://dash.example/login", "https://dash.example/"},
      {"https://evil.example/x", "https://dash.example/"},
      {"https://dash.example/projects/42?tab=files", "https://dash.example/projects/42?tab=files"},
      {"https://dash.example:443/p", "https://dash.example/p"},  // answered in parsed form
  };
  for (const auto& [field, expected] : cases) {
    FakeFolders folders;
    LastPageStore store(origin, field, folders);
    EXPECT_EQ(store.start_url(), expected) << (field ? *field : "<none>");
  }
}

TEST(LastPage, RememberWritesOnlyRememberablePagesOnce) {
  FakeFolders folders;
  LastPageStore store(origin, std::nullopt, folders);
  const auto file = *folders.data_dir() / "last-page.txt";

  store.remember_page("https://dash.example/login");
  store.remember_page("not a url");
  store.remember_page("https://evil.example/x");
  // Without waiting here, the file could be missing merely because a write was still pending.
  store.flush();
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(store.start_url(), "https://dash.example/");

  store.remember_page("https://dash.example:443/p?q=1");
  store.flush();
  EXPECT_EQ(read(file), "https://dash.example:443/p?q=1");  // as received, not parsed
  EXPECT_EQ(store.start_url(), "https://dash.example/p?q=1");

  // The same address again writes nothing: prove it by changing the file behind its back.
  write(file, "sentinel");
  store.remember_page("https://dash.example:443/p?q=1");
  store.flush();
  EXPECT_EQ(read(file), "sentinel");

  // A different address replaces the sentinel, which shows that the store still writes and had
  // skipped only the repeat.
  store.remember_page("https://dash.example/q");
  store.flush();
  EXPECT_EQ(read(file), "https://dash.example/q");
  // No temporary files are left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(LastPage, UnwritableFolderKeepsThePageInMemory) {
  FakeFolders folders;
  LastPageStore store(origin, std::nullopt, folders);
  // A file where the data folder should be: nothing can be created inside it (this also
  // holds when the tests run as root, where permission bits would not stop a write).
  std::ofstream(folders.root / "data") << "x";
  // No flush is needed, because start_url answers from memory. The store is then destroyed with a
  // write that can't succeed, so that path runs as well.
  store.remember_page("https://dash.example/p");
  EXPECT_EQ(store.start_url(), "https://dash.example/p");
}

TEST(LastPage, CorruptFileStaysUntilAPageIsRemembered) {
  FakeFolders folders;
  const auto file = *folders.data_dir() / "last-page.txt";
  write(file, "https://dash.example/login");
  // The rejected address is loaded as it stands. Falling back to the origin must not rewrite the
  // file; only the next remembered page does.
  LastPageStore store(origin, load_last_page(folders), folders);
  EXPECT_EQ(store.start_url(), "https://dash.example/");
  EXPECT_EQ(read(file), "https://dash.example/login");
  store.remember_page("https://dash.example/home");
  store.flush();
  EXPECT_EQ(read(file), "https://dash.example/home");
}

TEST(LastPage, WritesOffTheCallerLatestFirstAndAllByTheEnd) {
  // Declared outside the inner block, so the folder outlives the store whose destructor still has
  // to write into it.
  FakeFolders folders;
  const auto file = *folders.data_dir() / "last-page.txt";
  {
    LastPageStore store(origin, std::nullopt, folders);
    // A page that navigates as fast as it can: the caller never waits for the disk, and the
    // store, once gone (as at exit), has written the last address.
    for (int i = 0; i < 1000; ++i)
      store.remember_page("https://dash.example/p" + std::to_string(i));
    EXPECT_EQ(store.start_url(), "https://dash.example/p999");
  }
  // There is no flush: leaving the block is what completes the write. Just the final content is
  // checked, not how many of the 1000 addresses reached the disk.
  EXPECT_EQ(read(file), "https://dash.example/p999");
}

}  // namespace
}  // namespace orvanta
