// The XDG autostart entry: where it goes, what it says, and how its state is read back.
#include "shells/linux/autostart_xdg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "support/fake_platform.h"
#include "support/scoped_env.h"

namespace orvanta::linux_shell {
namespace {

using testing::ScopedEnv;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

XdgAutostart entry_for(std::filesystem::path program) {
  return XdgAutostart("art.velkaro.studio", "Orvanta Studio", std::move(program), {"--hidden"});
}

TEST(XdgAutostartTest, WritesReadsAndRemovesTheEntry) {
  testing::FakeFolders dir;
  ScopedEnv config("XDG_CONFIG_HOME", (dir.root / "config").string());
  auto autostart = entry_for("/usr/bin/orvanta-studio");
  const auto path = dir.root / "config" / "autostart" / "art.velkaro.studio.desktop";
  ASSERT_EQ(autostart.entry_path().value(), path);

  EXPECT_EQ(autostart.is_enabled(), false);
  EXPECT_TRUE(autostart.disable().has_value());  // nothing to remove is success

  ASSERT_TRUE(autostart.enable().has_value());
  EXPECT_EQ(read_file(path),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Orvanta Studio\n"
            "Exec=\"/usr/bin/orvanta-studio\" --hidden\n"
            "Icon=art.velkaro.studio\n"
            "Terminal=false\n");
  EXPECT_EQ(autostart.is_enabled(), true);
  // No temporary file is left beside the entry.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);

  ASSERT_TRUE(autostart.disable().has_value());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(autostart.is_enabled(), false);
}

// The entry's text is read by the core's rule (xdg_autostart_entry_test.cpp): a switched-off
// entry on disk reads as off.
TEST(XdgAutostartTest, HiddenEntriesCountAsOff) {
  for (const char* content :
       {"[Desktop Entry]\nHidden=true\n", "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n"}) {
    testing::FakeFolders dir;
    ScopedEnv config("XDG_CONFIG_HOME", dir.root.string());
    auto autostart = entry_for("/usr/bin/orvanta-studio");
    std::filesystem::create_directories(dir.root / "autostart");
    std::ofstream(*autostart.entry_path()) << content;
    EXPECT_EQ(autostart.is_enabled(), false) << content;
  }
}

TEST(XdgAutostartTest, RelativeConfigHomeFallsBackToHome) {
  testing::FakeFolders dir;
  ScopedEnv config("XDG_CONFIG_HOME", "relative/config");
  ScopedEnv home("HOME", dir.root.string());
  EXPECT_EQ(entry_for("/x").entry_path().value(),
            dir.root / ".config" / "autostart" / "art.velkaro.studio.desktop");
}

TEST(XdgAutostartTest, FailuresAreReported) {
  testing::FakeFolders dir;
  std::ofstream(dir.root / "file") << "x";
  ScopedEnv config("XDG_CONFIG_HOME", (dir.root / "file").string());  // not a folder
  auto autostart = entry_for("/usr/bin/orvanta-studio");
  EXPECT_FALSE(autostart.enable().has_value());
  EXPECT_EQ(autostart.is_enabled(), false);  // no entry can exist there

  ScopedEnv no_config("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_FALSE(autostart.is_enabled().has_value());
  EXPECT_FALSE(autostart.enable().has_value());
  EXPECT_FALSE(entry_for("").enable().has_value());
  // A path no desktop entry can hold is refused rather than written broken.
  for (const char* path : {"/tmp/a\x01b", "/tmp/\xff", "/tmp/a\x7f"}) {
    EXPECT_FALSE(entry_for(path).enable().has_value()) << path;
  }

  // Something at the entry's name that is no small file is an error at once; a FIFO would
  // otherwise hold the start until someone wrote to it.
  testing::FakeFolders elsewhere;
  ScopedEnv other_config("XDG_CONFIG_HOME", elsewhere.root.string());
  const auto entry = elsewhere.root / "autostart" / "art.velkaro.studio.desktop";
  std::filesystem::create_directories(entry.parent_path());
  ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
  EXPECT_FALSE(entry_for("/x").is_enabled().has_value());
  std::filesystem::remove(entry);
  std::filesystem::create_directory(entry);
  EXPECT_FALSE(entry_for("/x").is_enabled().has_value());
}

}  // namespace
}  // namespace orvanta::linux_shell
