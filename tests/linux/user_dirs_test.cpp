/*
 * Checks how the download folder is found, in two steps. The first test hands user_dir_from a text
 * and a made-up home, so it needs no files and covers the syntax. The second goes through
 * XdgFolders with HOME and XDG_CONFIG_HOME pointing into a temporary folder, and puts both
 * variables back at its end.
 */
#include "shells/linux/user_dirs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "shells/linux/folders_xdg.h"
#include "support/fake_platform.h"

namespace orvanta::linux_shell {
namespace {

TEST(UserDirs, DownloadFolderFromTheFile) {
  const std::filesystem::path home = "/home/sara";
  // Each case is a name, the file's text and the expected folder, nullopt where no line is usable.
  // Closing slashes go: "/data/dl/" gives "/data/dl".
  const std::vector<std::tuple<const char*, std::string, std::optional<std::string>>> cases = {
      {"as xdg-user-dirs writes it",
       "# This file is written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_DOWNLOAD_DIR=\"$HOME/التنزيلات\"\n",
       "/home/sara/التنزيلات"},
      {"absolute, blanks around", "  XDG_DOWNLOAD_DIR =\t\"/data/dl/\"\n", "/data/dl"},
      {"the home folder itself", "XDG_DOWNLOAD_DIR=\"$HOME/\"", "/home/sara"},
      {"shell escapes", R"(XDG_DOWNLOAD_DIR="$HOME/a \"b\" \$c")", "/home/sara/a \"b\" $c"},
      {"the last line wins", "XDG_DOWNLOAD_DIR=\"/one\"\nXDG_DOWNLOAD_DIR=\"/two\"\n", "/two"},
      {"a bad line does not undo a good one", "XDG_DOWNLOAD_DIR=\"/one\"\nXDG_DOWNLOAD_DIR=two\n",
       "/one"},
      {"relative", "XDG_DOWNLOAD_DIR=\"Downloads\"\n", std::nullopt},
      {"another variable named like it", "XDG_DOWNLOAD_DIRS=\"/x\"\n", std::nullopt},
      {"$HOME as a prefix of a name", "XDG_DOWNLOAD_DIR=\"$HOMEWORK\"\n", std::nullopt},
      {"unquoted", "XDG_DOWNLOAD_DIR=/x\n", std::nullopt},
      {"quote not closed", "XDG_DOWNLOAD_DIR=\"/x\n", std::nullopt},
      {"commented out", "# XDG_DOWNLOAD_DIR=\"/x\"\n", std::nullopt},
      {"not there", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", std::nullopt},
  };
  for (const auto& [what, text, expected] : cases) {
    // Compared as strings, so a slash left at the end would fail the case.
    auto found = user_dir_from(text, "XDG_DOWNLOAD_DIR", home);
    EXPECT_EQ(found ? std::optional(found->string()) : std::nullopt, expected) << what;
  }
}

TEST(UserDirs, DownloadsFolderOfTheDesktop) {
  testing::FakeFolders temp;
  const auto home = temp.root / "home";
  const auto config = temp.root / "config";
  std::filesystem::create_directories(config);
  // Copied, because the pointer getenv returns may no longer hold the old value once setenv has
  // run.
  const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  // After setenv this pointer serves only to tell a variable that was unset (null) from one that
  // was empty.
  const char* saved_config = std::getenv("XDG_CONFIG_HOME");
  const std::string saved_config_value = saved_config ? saved_config : "";
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  XdgFolders folders("id");
  EXPECT_EQ(*folders.downloads_dir(), home / "Downloads");  // no user-dirs file
  // Opening the stream truncates the file, so each write replaces the earlier setting.
  std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/التنزيلات\"\n";
  EXPECT_EQ(*folders.downloads_dir(), home / "التنزيلات");
  std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/تنزيلات أخرى\"\n";
  EXPECT_EQ(*folders.downloads_dir(), home / "تنزيلات أخرى");  // read again each time

  ::setenv("HOME", saved_home.c_str(), 1);
  // A variable that was unset before is removed again, since an empty one is not the same to code
  // that asks whether it exists.
  if (saved_config) {
    ::setenv("XDG_CONFIG_HOME", saved_config_value.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace orvanta::linux_shell
