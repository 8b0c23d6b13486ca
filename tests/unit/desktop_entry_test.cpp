#include "base/desktop_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace orvanta {
namespace {

// Exec quoting is checked through the entries that use it (xdg_autostart_entry_test.cpp,
// xdg_schemes_test.cpp); here what a desktop entry can hold at all.
TEST(DesktopEntry, WhatAnEntryCanHold) {
  const std::pair<std::string, bool> cases[] = {
      {"/opt/Orvanta Studio/orvanta-studio", true},
      {"/home/\u0633\u0627\u0631\u0629/app", true},  // UTF-8
      {"/tmp/a\nb\tc\rd", true},                     // escaped by the file's rules
      {"/tmp/\xff/app", false},                      // not UTF-8
      {std::string("/tmp/a\0b", 8), false},
      {"/tmp/a\x1b[0m", false},
      {"/tmp/a\x7f", false},
  };
  for (const auto& [text, fits] : cases) EXPECT_EQ(fits_desktop_entry(text), fits) << text;
}

}  // namespace
}  // namespace orvanta
