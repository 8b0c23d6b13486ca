/*
 * Checks how user_dir_from finds the download folder in the text of a user-dirs file; each row
 * gives that text and the folder expected, or nullopt when no line yields one.
 */
#include "base/xdg_user_dirs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace orvanta {
namespace {

TEST(UserDirs, DownloadFolderFromTheFile) {
  // Passed in as an argument, so the expected paths don't depend on the HOME of whoever runs the
  // test.
  const std::string home = "/home/sara";
  // A value counts only when it is double-quoted and starts with / or with $HOME as a whole
  // component; a trailing slash is dropped, so "$HOME/" gives /home/sara. The last valid line
  // wins: /one then /two gives /two.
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
    EXPECT_EQ(user_dir_from(text, "XDG_DOWNLOAD_DIR", home), expected) << what;
  }
}

}  // namespace
}  // namespace orvanta
