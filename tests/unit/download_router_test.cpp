#include "downloads/download_router.h"

#include <gtest/gtest.h>

#include "base/text.h"

#include <fstream>
#include <algorithm>
#include <functional>
#include <set>

#include "base/log.h"

#include "support/fake_platform.h"

namespace orvanta {
namespace {

using testing::FakeFolders;
using testing::RecordingLog;

const std::string export_url = "https://dash.example/api/export";

void touch(const std::filesystem::path& p) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << "x";
}

// What the engine reports for a download it wrote whole.
DownloadEnd whole(const std::filesystem::path& file) { return DownloadEnd{file, true, 1, 1}; }

struct Downloads {
  explicit Downloads(NameRules rules = NameRules::common) : router(folders, rules) {}
  std::filesystem::path dir() { return *folders.downloads_dir(); }
  std::size_t recorded() { return router.running(); }
  // The engine writes `body` where it was told and reports `end` (a whole one by default).
  std::optional<std::filesystem::path> finish(const std::string& url,
                                              const std::filesystem::path& destination,
                                              std::optional<DownloadEnd> end = std::nullopt,
                                              const std::string& body = "x") {
    std::ofstream(destination, std::ios::binary) << body;
    return router.on_finished(url, end ? *end : whole(destination));
  }
  std::set<std::string> names() {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir())) {
      found.insert(*utf8_from_path(entry.path().filename()));
    }
    return found;
  }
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
  for (unsigned n = 1; n <= count; ++n)
    names.push_back(stem + " (" + std::to_string(n) + ")" + ext);
  return names;
}

TEST(DownloadRouter, ChoosesACleanedFreeName) {
  const std::vector<NameCase> cases = {
      {"forbidden characters", "/tmp/report:2024?.pdf", export_url, {}, "report_2024_.pdf"},
      {"taken once", "invoice.pdf", export_url, {"invoice.pdf"}, "invoice (1).pdf"},
      {"taken twice",
       "invoice.pdf",
       export_url,
       {"invoice.pdf", "invoice (1).pdf"},
       "invoice (2).pdf"},
      {"no extension", "notes", export_url, {"notes"}, "notes (1)"},
      {"dot first", ".env", export_url, {".env"}, ".env (1)"},
      {"trailing dot", "draft.", export_url, {"draft."}, "draft (1)."},
      {"last dot splits", "data.tar.gz", export_url, {"data.tar.gz"}, "data.tar (1).gz"},
      {"only forbidden characters", "<>|*", export_url, {}, "____"},
      {"only spaces", "   ", export_url, {}, "download"},
      {"white space kept", " a.txt ", export_url, {}, " a.txt "},
      {"C0 and C1 controls",
       "a\tb\xC2\x85"
       "c\x7F.txt",
       export_url,
       {},
       "a_b_c_.txt"},
      {"any script", "تقرير المبيعات.pdf", export_url, {}, "تقرير المبيعات.pdf"},
      {"no proposed name: last segment, escapes kept",
       "",
       "https://dash.example/files/q3%20sales.csv?x=1",
       {},
       "q3%20sales.csv"},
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
      {"device name, any case and extension",
       "nul.tar.gz",
       export_url,
       {},
       "_nul.tar.gz",
       NameRules::windows},
      {"numbered device name", "lpt9", export_url, {}, "_lpt9", NameRules::windows},
      {"device name before a space", "aux .log", export_url, {}, "_aux .log", NameRules::windows},
      {"not a device name", "COM10.txt", export_url, {}, "COM10.txt", NameRules::windows},
      {"not a device name either",
       "CONSOLE.txt",
       export_url,
       {},
       "CONSOLE.txt",
       NameRules::windows},
      {"trailing dots and spaces", "report. .", export_url, {}, "report", NameRules::windows},
      {"device name after trailing dot", "com1.", export_url, {}, "_com1", NameRules::windows},
      {"nothing left", ". .", export_url, {}, "download", NameRules::windows},
  };
  for (const auto& c : cases) {
#ifdef _WIN32
    // A Windows path is UTF-16: a name of invalid UTF-8 bytes cannot reach the router there.
    if (!is_valid_utf8(c.proposed)) continue;
    // Nor can a file take a device's name there: the other system's rules are for that system.
    if (c.rules != NameRules::windows &&
        c.expected != clean_file_name(c.expected, NameRules::windows)) {
      continue;
    }
    const auto proposed = path_from_utf8(c.proposed);
#else
    // Linux hands over the bytes of the name as they are, valid UTF-8 or not.
    const auto proposed = std::filesystem::path(c.proposed);
#endif
    Downloads d(c.rules);
    for (const auto& name : c.existing) touch(d.dir() / path_from_utf8(name));
    auto destination = d.router.on_started(c.url, proposed);
    ASSERT_TRUE(destination) << c.what;
    // The engine writes in a folder of its own inside the Downloads folder.
    EXPECT_EQ(destination->parent_path().parent_path(), d.dir()) << c.what;
    EXPECT_EQ(d.recorded(), 1u) << c.what;
    auto kept = d.finish(c.url, *destination);
    EXPECT_EQ(kept, d.dir() / path_from_utf8(c.expected)) << c.what;
    EXPECT_FALSE(std::filesystem::exists(destination->parent_path())) << c.what;
    EXPECT_EQ(d.recorded(), 0u) << c.what;
  }
}

TEST(DownloadRouter, DownloadsOfOneNameRunSideBySide) {
  Downloads d;
  // The same export twice, and another address with the same name, before any file exists.
  auto first = d.router.on_started(export_url, "report.csv");
  auto second = d.router.on_started(export_url, "report.csv");
  auto third = d.router.on_started("https://dash.example/other", "report.csv");
  ASSERT_TRUE(first && second && third);
  EXPECT_NE(first->parent_path(), second->parent_path());
  EXPECT_NE(second->parent_path(), third->parent_path());
  EXPECT_EQ(first->filename(), "report.csv");

  // The second ends first and takes the plain name; the engine's path says which one ended.
  EXPECT_EQ(d.finish(export_url, *second, std::nullopt, "second"), d.dir() / "report.csv");
  EXPECT_EQ(d.finish("https://dash.example/other", *third), d.dir() / "report (1).csv");
  EXPECT_EQ(d.finish(export_url, *first, std::nullopt, "first"), d.dir() / "report (2).csv");
  std::ifstream plain(d.dir() / "report.csv");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(plain), {}), "second");
  EXPECT_EQ(d.names(), (std::set<std::string>{"report.csv", "report (1).csv", "report (2).csv"}));
  EXPECT_EQ(d.recorded(), 0u);
}

TEST(DownloadRouter, OnlyADownloadThatEndedProperlyIsKept) {
  struct EndCase {
    const char* what;
    DownloadEnd end;  // final_path is filled in below
  };
  const std::vector<EndCase> cases = {
      {"the engine reported a failure", {std::nullopt, false, 5, std::nullopt}},
      {"fewer bytes than announced", {std::nullopt, true, 300, 1000}},
      {"more bytes than announced", {std::nullopt, true, 1001, 1000}},
  };
  for (auto c : cases) {
    Downloads d;
    auto destination = d.router.on_started(export_url, "a.pdf");
    ASSERT_TRUE(destination) << c.what;
    c.end.final_path = *destination;
    // Not revealed, and nothing left in the Downloads folder that could pass for the file.
    EXPECT_EQ(d.finish(export_url, *destination, c.end), std::nullopt) << c.what;
    EXPECT_TRUE(d.names().empty()) << c.what;
    EXPECT_EQ(d.recorded(), 0u) << c.what;
  }

  Downloads d;
  // A whole body of unannounced length, and one of exactly the announced length, are kept.
  auto chunked = d.router.on_started(export_url, "a.pdf");
  EXPECT_TRUE(d.finish(export_url, *chunked, DownloadEnd{chunked, true, 7, std::nullopt}));
  auto sized = d.router.on_started(export_url, "a.pdf");
  EXPECT_TRUE(d.finish(export_url, *sized, DownloadEnd{sized, true, 1000, 1000}));
  EXPECT_EQ(d.names(), (std::set<std::string>{"a.pdf", "a (1).pdf"}));

  // A download this router never placed is not shown, whatever path the engine reports.
  touch(d.dir() / "f.txt");
  EXPECT_EQ(d.router.on_finished("https://elsewhere.example/f", whole(d.dir() / "f.txt")),
            std::nullopt);
}

#ifndef _WIN32
// Links as an unpacked archive could leave them in the Downloads folder: at the name a download
// would get, at the engine's temporary names beside it, and at the name of our private folder.
TEST(DownloadRouter, PlantedLinksAreNeverWrittenThrough) {
  Downloads d;
  const auto outside = d.folders.root / "outside";
  std::filesystem::create_directories(outside / "autostart");
  std::ofstream(outside / "existing.txt") << "kept";
  std::filesystem::create_directories(d.dir());
  const auto link = [&](const std::string& name, const std::filesystem::path& target) {
    std::filesystem::create_symlink(target, d.dir() / name);
  };
  link("report.pdf", outside / "autostart" / "a.desktop");             // dangling
  link("report.pdf.wkdownload", outside / "autostart" / "b.desktop");  // dangling
  link("report (1).pdf", outside / "existing.txt");
  link("report (1).pdf.wkdownload", outside / "existing.txt");
  link(std::string(staging_folder_prefix) + "1", outside);

  auto destination = d.router.on_started(export_url, "report.pdf");
  ASSERT_TRUE(destination);
  const auto staging = destination->parent_path();
  EXPECT_EQ(staging.parent_path(), d.dir());
  EXPECT_EQ(std::filesystem::symlink_status(staging).type(), std::filesystem::file_type::directory);
  EXPECT_EQ(std::filesystem::status(staging).permissions(), std::filesystem::perms::owner_all);

  EXPECT_EQ(d.finish(export_url, *destination, std::nullopt, "body"), d.dir() / "report (2).pdf");
  EXPECT_FALSE(std::filesystem::exists(outside / "autostart" / "a.desktop"));
  EXPECT_FALSE(std::filesystem::exists(outside / "autostart" / "b.desktop"));
  std::ifstream existing(outside / "existing.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(existing), {}), "kept");
  EXPECT_EQ(std::filesystem::symlink_status(d.dir() / "report.pdf").type(),
            std::filesystem::file_type::symlink);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside),
                          std::filesystem::directory_iterator()),
            2);  // autostart/ and existing.txt, nothing more
}
#endif

TEST(DownloadRouter, DownloadsStillRunningAtTheEndLeaveNothing) {
  Downloads d;
  auto running = d.router.on_started(export_url, "a.pdf");
  ASSERT_TRUE(running);
  std::ofstream(*running) << "part";
  d.router.abandon_running();
  EXPECT_TRUE(d.names().empty());
  EXPECT_EQ(d.recorded(), 0u);
}

// Nothing is shown for a download that did not end properly, nor for one that could not even
// start, so the log is where the user learns of it; the address goes there without its query.
TEST(DownloadRouter, WhatIsNotShownIsLogged) {
  struct LogCase {
    const char* what;
    std::function<void(Downloads&)> act;
    std::vector<std::string> parts;  // what one failure line of "downloads" says
  };
  const std::string secret_url = "https://dash.example/api/export?token=SECRET";
  const std::string address = "https://dash.example/api/export";
  const std::vector<LogCase> cases = {
      {"the engine failed it",
       [&](Downloads& d) {
         auto file = d.router.on_started(secret_url, "a.pdf");
         d.finish(secret_url, *file, DownloadEnd{file, false, 5, std::nullopt});
       },
       {"keeping the download a.pdf", "failed", address, "5 bytes received", "removed"}},
      {"cut short of its announced length",
       [&](Downloads& d) {
         auto file = d.router.on_started(secret_url, "a.pdf");
         d.finish(secret_url, *file, DownloadEnd{file, true, 300, 1000});
       },
       {"keeping the download a.pdf", "cut-off", address, "300 bytes received of 1000 announced"}},
      {"no Downloads folder",
       [&](Downloads& d) {
         d.folders.downloads_fails = true;
         EXPECT_EQ(d.router.on_started(secret_url, "a.pdf"), std::nullopt);
       },
       {"staging the download", address, "fake failure"}},
      {"no staging folder can be made",
       [&](Downloads& d) {
         // Something that is not a folder stands where the Downloads folder should be.
         touch(d.dir());
         EXPECT_EQ(d.router.on_started(secret_url, "a.pdf"), std::nullopt);
       },
       {"staging the download", address, "no-staging-folder", "cancelled"}},
  };
  for (const auto& c : cases) {
    RecordingLog log;
    InstalledLog installed(log);
    Downloads d;
    c.act(d);
    const auto lines = log.lines();
    EXPECT_TRUE(std::ranges::any_of(lines, [&](const RecordingLog::Line& line) {
      return line.level == LogLevel::failure && line.component == "downloads" &&
             std::ranges::all_of(c.parts, [&](const std::string& part) {
               return line.text.find(part) != std::string::npos;
             });
    })) << c.what;
    for (const auto& line : lines)
      EXPECT_EQ(line.text.find("SECRET"), std::string::npos) << line.text;
    d.folders.downloads_fails = false;
    if (std::filesystem::is_directory(d.dir())) {
      EXPECT_TRUE(d.names().empty()) << c.what;
    }
    EXPECT_EQ(d.recorded(), 0u) << c.what;
  }
}

std::string staging(unsigned n) { return std::string(staging_folder_prefix) + std::to_string(n); }

// Each crash mid-download leaves its staging folder behind. A start clears those that are
// empty and that no run holds; a live download of another profile sharing the Downloads
// folder, and a folder with something in it, stay.
TEST(DownloadRouter, AStartClearsTheStagingFoldersCrashedRunsLeft) {
  RecordingLog log;
  InstalledLog installed(log);
  Downloads d;
  DownloadRouter other_profile(d.folders);
  auto live = other_profile.on_started(export_url, "live.pdf");
  ASSERT_TRUE(live);
  ASSERT_EQ(live->parent_path().filename(), staging(1));
  constexpr unsigned crashes = 20;
  for (unsigned n = 2; n <= crashes; ++n) std::filesystem::create_directory(d.dir() / staging(n));
  touch(d.dir() / staging(3) / "whole.pdf");  // a finished download that could not be moved out
  touch(d.dir() / (std::string(staging_folder_prefix) + "x") / "kept");
  std::filesystem::create_directory(d.dir() / (std::string(staging_folder_prefix) + "12a"));
#ifndef _WIN32
  const auto outside = d.folders.root / "outside";
  std::filesystem::create_directories(outside / "empty");
  std::filesystem::remove(d.dir() / staging(5));
  std::filesystem::create_directory_symlink(outside / "empty", d.dir() / staging(5));
  const std::size_t kept = 3;  // the live one, the one with a file, the link
#else
  const std::size_t kept = 2;
#endif

  EXPECT_EQ(clear_abandoned_staging(d.folders), crashes - kept);
  EXPECT_TRUE(log.has(LogLevel::milestone, "downloads", "cleared"));
  std::set<std::string> left{staging(1), staging(3), std::string(staging_folder_prefix) + "x",
                             std::string(staging_folder_prefix) + "12a"};
#ifndef _WIN32
  left.insert(staging(5));
  EXPECT_TRUE(std::filesystem::is_directory(outside / "empty"));
#endif
  EXPECT_EQ(d.names(), left);

  // Downloads land again, and the other profile's finishes as it would have.
  auto next = d.router.on_started(export_url, "a.pdf");
  ASSERT_TRUE(next);
  EXPECT_EQ(d.finish(export_url, *next), d.dir() / "a.pdf");
  std::ofstream(*live, std::ios::binary) << "x";
  EXPECT_EQ(other_profile.on_finished(export_url, whole(*live)), d.dir() / "live.pdf");
  EXPECT_TRUE(std::filesystem::exists(d.dir() / staging(3) / "whole.pdf"));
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
