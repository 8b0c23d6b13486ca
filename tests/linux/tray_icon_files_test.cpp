#include "shells/linux/tray_icon_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/fake_platform.h"

namespace orvanta::linux_shell {
namespace {

namespace fs = std::filesystem;

TEST(TrayIconFiles, OursAreTheNamesThisProgramWrites) {
  const std::string written = tray_icon_name(4242, 7) + std::string(tray_icon_extension);
  EXPECT_EQ(written, "tray-4242-7.png");
  struct Case {
    const char* name;
    bool ours;
  };
  const Case cases[] = {
      {"tray-4242-7.png", true},      {"tray-1-1.png", true},
      {"tray-4242-7", false},  // the icon name, not a file of ours
      {"tray-4242.png", false},       {"tray--7.png", false},
      {"tray-4242-.png", false},      {"tray-a-7.png", false},
      {"tray-4242-7.png.bak", false}, {"tray-4242-7.svg", false},
      {"tray-hint", false},           {"tray-.png", false},
      {"xtray-4242-7.png", false},    {"art.velkaro.studio.png", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_tray_icon_file(c.name), c.ours) << c.name;
}

TEST(TrayIconFiles, EveryIconOfOursGoesWhateverItsProcessAndNothingElse) {
  testing::FakeFolders folders;
  const fs::path dir = folders.root;
  // Icons of killed runs, one under the number of a process that is alive now (a reused pid).
  const std::set<std::string> icons{"tray-4242-1.png", "tray-4242-2.png",
                                    tray_icon_name(1, 3) + ".png"};
  const std::set<std::string> others{"notes.png", "tray-hint", "tray-1-1.svg"};
  for (const auto& name : icons) std::ofstream(dir / name) << "png";
  for (const auto& name : others) std::ofstream(dir / name) << "other";

  remove_tray_icons(dir);

  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir))
    left.insert(entry.path().filename().string());
  EXPECT_EQ(left, others);
  remove_tray_icons(dir / "missing");  // no folder: nothing to do, no error
}

}  // namespace
}  // namespace orvanta::linux_shell
