// The XDG autostart entry's text and how a session reads it back.
#include "autostart/xdg_autostart_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace orvanta {
namespace {

TEST(XdgAutostartEntry, ExecLineQuotesTheProgramByTheDesktopEntryRules) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/orvanta-studio", R"(Exec="/usr/bin/orvanta-studio" --hidden)"},
      {"/opt/Orvanta Studio/orvanta-studio",
       R"(Exec="/opt/Orvanta Studio/orvanta-studio" --hidden)"},
      // Inside quotes ", `, $ and \ take a backslash; the file's string escaping then doubles
      // every backslash, and a literal % becomes %%.
      {R"(/tmp/a"b$c`d\e)", R"(Exec="/tmp/a\\"b\\$c\\`d\\\\e" --hidden)"},
      {"/tmp/100%/app", R"(Exec="/tmp/100%%/app" --hidden)"},
      // Line breaks take the file's escapes, so the path cannot end the line early.
      {"/tmp/a\nb\tc\rd", R"(Exec="/tmp/a\nb\tc\rd" --hidden)"},
  };
  for (const auto& [program, exec] : cases) {
    const std::string text =
        autostart_entry_text("Orvanta Studio", "art.velkaro.studio", program, {"--hidden"});
    EXPECT_NE(text.find(std::string("\n") + exec + "\n"), std::string::npos) << program << "\n"
                                                                             << text;
  }
}

TEST(XdgAutostartEntry, HiddenEntriesCountAsOff) {
  const std::pair<const char*, bool> cases[] = {
      {"[Desktop Entry]\nExec=x\n", true},
      {"[Desktop Entry]\nHidden=true\n", false},
      {"[Desktop Entry]\n  Hidden = true  \n", false},
      {"[Desktop Entry]\nHidden=false\n", true},
      {"# Hidden=true\n[Desktop Entry]\nExec=x\n", true},
      {"[Desktop Entry]\nExec=x\n[Desktop Action quit]\nHidden=true\n", true},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled = false\n", false},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=False\n", true},  // booleans are lower case
  };
  for (const auto& [content, enabled] : cases) {
    EXPECT_EQ(!autostart_entry_switched_off(content), enabled) << content;
  }
}

}  // namespace
}  // namespace orvanta
