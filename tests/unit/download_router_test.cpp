#include "downloads/download_router.h"

#include <gtest/gtest.h>

#include "base/text.h"

#include <fstream>

#include "support/fake_platform.h"

namespace orvanta {
namespace {

using testing::FakeFolders;

const url::Url origin = *url::Url::parse("https://dash.example");
const std::string export_url = "https://dash.example/api/export";

void touch(const std::filesystem::path& p) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << "x";
}

struct Downloads {
  explicit Downloads(NameRules rules = NameRules::common) : router(shell, folders, rules) {}
  std::filesystem::path dir() { return *folders.downloads_dir(); }
  std::size_t recorded() {
    return shell.download_destinations.with([](const auto& map) { return map.size(); });
  }
  Shell shell{origin, std::nullopt};
  FakeFolders folders;
  DownloadRouter router;
};

struct NameCase {
  const char* what;
  std::string proposed;  // the web view's proposed destination
  std::string url;
  std::vector<std::string> existing;
  std::string expected;
  NameRules rules = NameRules::common;
};

std::vector<std::string> plain_and_numbered(const std::string& stem, const std::string& ext,
                                            unsigned count) {
  std::vector<std::string> names{stem + ext};
  for (unsigned n = 1; n <= count; ++n) names.push_back(stem + " (" + std::to_string(n) + ")" + ext);
  return names;
}

TEST(DownloadRouter, ChoosesACleanedFreeName) {
  const std::vector<NameCase> cases = {
      {"forbidden characters", "/tmp/report:2024?.pdf", export_url, {}, "report_2024_.pdf"},
      {"taken once", "invoice.pdf", export_url, {"invoice.pdf"}, "invoice (1).pdf"},
      {"taken twice", "invoice.pdf", export_url, {"invoice.pdf", "invoice (1).pdf"}, "invoice (2).pdf"},
      {"no extension", "notes", export_url, {"notes"}, "notes (1)"},
      {"dot first", ".env", export_url, {".env"}, ".env (1)"},
      {"trailing dot", "draft.", export_url, {"draft."}, "draft (1)."},
      {"last dot splits", "data.tar.gz", export_url, {"data.tar.gz"}, "data.tar (1).gz"},
      {"only forbidden characters", "<>|*", export_url, {}, "____"},
      {"only spaces", "   ", export_url, {}, "download"},
      {"white space kept", " a.txt ", export_url, {}, " a.txt "},
      {"C0 and C1 controls", "a\tb\xC2\x85" "c\x7F.txt", export_url, {}, "a_b_c_.txt"},
      {"any script", "تقرير المبيعات.pdf", export_url, {}, "تقرير المبيعات.pdf"},
      {"no proposed name: last segment, escapes kept", "",
       "https://dash.example/files/q3%20sales.csv?x=1", {}, "q3%20sales.csv"},
      {"proposed folder only", "/tmp/", "https://dash.example/a/b.txt", {}, "b.txt"},
      {"proposed name not UTF-8", "r\xFF.pdf", "https://dash.example/r.pdf", {}, "r.pdf"},
      {"proposed dot-dot", "..", "https://dash.example/", {}, "download"},
      {"bare origin", "", "https://dash.example", {}, "download"},
      {"opaque address", "", "blob:https://dash.example/4f1c", {}, "download"},
      {"address that does not parse", "", "not a url", {}, "download"},
      {"999 numbered names taken", "x.txt", export_url, plain_and_numbered("x", ".txt", 999),
       "x (1000).txt"},
      {"device name, other rules", "CON.txt", export_url, {}, "CON.txt"},
      {"device name", "CON.txt", export_url, {}, "_CON.txt", NameRules::windows},
      {"device name, any case and extension", "nul.tar.gz", export_url, {}, "_nul.tar.gz",
       NameRules::windows},
      {"numbered device name", "lpt9", export_url, {}, "_lpt9", NameRules::windows},
      {"device name before a space", "aux .log", export_url, {}, "_aux .log", NameRules::windows},
      {"not a device name", "COM10.txt", export_url, {}, "COM10.txt", NameRules::windows},
      {"not a device name either", "CONSOLE.txt", export_url, {}, "CONSOLE.txt", NameRules::windows},
      {"trailing dots and spaces", "report. .", export_url, {}, "report", NameRules::windows},
      {"device name after trailing dot", "com1.", export_url, {}, "_com1", NameRules::windows},
      {"nothing left", ". .", export_url, {}, "download", NameRules::windows},
  };
  for (const auto& c : cases) {
#ifdef _WIN32
    // A Windows path is UTF-16: a name of invalid UTF-8 bytes cannot reach the router there.
    if (!is_valid_utf8(c.proposed)) continue;
    const auto proposed = path_from_utf8(c.proposed);
#else
    // Linux hands over the bytes of the name as they are, valid UTF-8 or not.
    const auto proposed = std::filesystem::path(c.proposed);
#endif
    Downloads d(c.rules);
    for (const auto& name : c.existing) touch(d.dir() / path_from_utf8(name));
    auto chosen = d.router.on_started(c.url, proposed);
    ASSERT_TRUE(chosen) << c.what;
    EXPECT_EQ(*chosen, d.dir() / path_from_utf8(c.expected)) << c.what;
    EXPECT_EQ(d.recorded(), 1u) << c.what;
  }
}

TEST(DownloadRouter, RunningDownloadsKeepTheirNames) {
  Downloads d;
  // The same export twice, and another address with the same name, before any file exists.
  auto first = d.router.on_started(export_url, "report.csv");
  auto second = d.router.on_started(export_url, "report.csv");
  auto third = d.router.on_started("https://dash.example/other", "report.csv");
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(first->filename(), "report.csv");
  EXPECT_EQ(second->filename(), "report (1).csv");
  EXPECT_EQ(third->filename(), "report (2).csv");

  // The second ends first: the web view's path says which entry goes.
  EXPECT_EQ(d.router.on_finished(export_url, *second, true), *second);
  auto fourth = d.router.on_started(export_url, "report.csv");
  EXPECT_EQ(fourth->filename(), "report (1).csv");  // free again: that file was never written
  EXPECT_EQ(d.recorded(), 3u);
}

TEST(DownloadRouter, FinishedRevealsOnlyASuccess) {
  Downloads d;
  auto chosen = d.router.on_started(export_url, "a.pdf");
  ASSERT_TRUE(chosen);
  // Without a path from the web view the recorded one is shown.
  EXPECT_EQ(d.router.on_finished(export_url, std::nullopt, true), *chosen);
  EXPECT_EQ(d.recorded(), 0u);

  d.router.on_started(export_url, "a.pdf");
  EXPECT_EQ(d.router.on_finished(export_url, std::nullopt, false), std::nullopt);
  EXPECT_EQ(d.recorded(), 0u);

  // A download we never placed is still shown by the path the web view reports, made absolute.
  auto shown = d.router.on_finished("https://elsewhere.example/f", "rel/f.txt", true);
  ASSERT_TRUE(shown);
  EXPECT_EQ(*shown, std::filesystem::current_path() / "rel/f.txt");
  EXPECT_EQ(d.router.on_finished("https://elsewhere.example/g", std::nullopt, true), std::nullopt);
}

TEST(DownloadRouter, WithoutADownloadsFolderTheWebViewDecides) {
  Downloads d;
  d.folders.downloads_fails = true;
  EXPECT_EQ(d.router.on_started(export_url, "a.pdf"), std::nullopt);
  EXPECT_EQ(d.recorded(), 0u);
}

TEST(DownloadRouter, AMissingDownloadsFolderIsCreated) {
  Downloads d;
  ASSERT_FALSE(std::filesystem::exists(d.dir()));
  auto chosen = d.router.on_started(export_url, "a.pdf");
  ASSERT_TRUE(chosen);
  EXPECT_TRUE(std::filesystem::is_directory(d.dir()));
}

}  // namespace
}  // namespace orvanta
