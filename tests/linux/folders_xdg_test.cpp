/*
 * Checks how XdgFolders finds the Downloads folder, using temporary HOME and XDG_CONFIG_HOME
 * folders. One object is queried before and after user-dirs.dirs changes, and the environment is
 * put back at the end.
 */
#include "shells/linux/folders_xdg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/fake_platform.h"

namespace orvanta::linux_shell {
namespace {

TEST(UserDirs, DownloadsFolderOfTheDesktop) {
  testing::FakeFolders temp;
  const auto home = temp.root / "home";
  const auto config = temp.root / "config";
  std::filesystem::create_directories(config);
  // Copied into strings because setenv may invalidate what getenv returned.
  const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* saved_config = std::getenv("XDG_CONFIG_HOME");
  const std::string saved_config_value = saved_config ? saved_config : "";
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  XdgFolders folders("id");
  EXPECT_EQ(*folders.downloads_dir(), home / "Downloads");  // no user-dirs file
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next lookup.
  std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/التنزيلات\"\n";
  EXPECT_EQ(*folders.downloads_dir(), home / "التنزيلات");
  std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/تنزيلات أخرى\"\n";
  EXPECT_EQ(*folders.downloads_dir(), home / "تنزيلات أخرى");  // read again each time

  ::setenv("HOME", saved_home.c_str(), 1);
  // The old pointer is only tested for null here; the value comes from the copy.
  if (saved_config) {
    ::setenv("XDG_CONFIG_HOME", saved_config_value.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace orvanta::linux_shell
