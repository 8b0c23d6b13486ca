/*
 * Checks that switch_autostart_on_first_start acts once per data folder. A marker file in that
 * folder stands for "already done", so repeated calls on the same folders play the part of later
 * starts, and the journal shows how often the switch was tried.
 */
#include "autostart/first_start.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/fake_platform.h"

namespace orvanta {
namespace {

using testing::FakeAutostart;
using testing::FakeFolders;
using testing::Journal;

TEST(FirstStartAutostartTest, SwitchesOnOnlyAtTheFirstStart) {
  Journal journal;
  FakeFolders folders;
  FakeAutostart autostart(journal);
  switch_autostart_on_first_start(folders, autostart);
  EXPECT_TRUE(std::filesystem::exists(folders.root / "data" / "autostart-set"));

  // The user switched it off; later starts leave it off.
  autostart.enabled = false;
  switch_autostart_on_first_start(folders, autostart);
  EXPECT_EQ(journal, Journal{"autostart.enable"});
  EXPECT_FALSE(autostart.enabled);
}

TEST(FirstStartAutostartTest, FailedSwitchIsNotRetried) {
  Journal journal;
  FakeFolders folders;
  FakeAutostart autostart(journal);
  // The attempt is still journalled, so a retry would show as a second entry.
  autostart.switch_fails = true;
  switch_autostart_on_first_start(folders, autostart);
  switch_autostart_on_first_start(folders, autostart);
  EXPECT_EQ(journal, Journal{"autostart.enable"});
}

TEST(FirstStartAutostartTest, UnwritableFolderNeverSwitches) {
  Journal journal;
  FakeFolders folders;
  // A plain file takes the place of the data folder, so no marker can be created beneath it.
  std::ofstream(folders.root / "data") << "x";
  FakeAutostart autostart(journal);
  switch_autostart_on_first_start(folders, autostart);
  switch_autostart_on_first_start(folders, autostart);
  EXPECT_TRUE(journal.empty());
}

}  // namespace
}  // namespace orvanta
