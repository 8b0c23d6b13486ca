// Registering our scheme with a freedesktop desktop: the handler entry, and the user's
// mimeapps.list edited without disturbing anything else in it.
#include "platform/linux/scheme_registry_xdg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/linux/desktop_entry.h"
#include "platform/linux/scheme_entry.h"
#include "support/fake_platform.h"
#include "support/scoped_env.h"

namespace orvanta::linux_shell {
namespace {

using testing::ScopedEnv;

// A file that cannot be opened gives an empty string, so its absence shows up as a content
// mismatch in the caller's comparison.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Compares the whole entry, so a key that is added, lost or moved fails the test; only the Exec
// line varies with the program path.
TEST(SchemeEntry, HandlerEntry) {
  // The expected Exec values carry two layers of escaping. A quote in the path gets a backslash
  // from the Exec quoting, and that backslash is then doubled as in any desktop entry string, so
  // a"b is stored as a\\"b. A line break is stored as a backslash and an n, which keeps it from
  // starting another line of the entry. The %u stays outside the quotes.
  const std::pair<std::string, std::string> cases[] = {
      {"/opt/orvanta/orvanta-studio", "Exec=/opt/orvanta/orvanta-studio %u\n"},
      {"/opt/Orvanta Studio/orvanta-studio", "Exec=\"/opt/Orvanta Studio/orvanta-studio\" %u\n"},
      {"/tmp/a\"b/x", "Exec=\"/tmp/a\\\\\"b/x\" %u\n"},
      {"/tmp/new\nline/x", "Exec=\"/tmp/new\\nline/x\" %u\n"},
  };
  for (const auto& [program, exec] : cases) {
    const std::string entry = scheme_handler_entry(
        {"Orvanta Studio", program, "art.velkaro.studio", "art.velkaro.studio", "orvantastudio"});
    EXPECT_EQ(entry,
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Orvanta Studio\n" + exec +
              "Icon=art.velkaro.studio\n"
              "Terminal=false\n"
              "NoDisplay=true\n"
              "StartupNotify=true\n"
              "StartupWMClass=art.velkaro.studio\n"
              "MimeType=x-scheme-handler/orvantastudio;\n")
        << program;
  }
}

// with_default_handler takes the full text of the list and returns the full new text, so each row
// shows what must survive as well as what changes.
TEST(SchemeEntry, DefaultHandlerInMimeapps) {
  const std::string type = "x-scheme-handler/orvantastudio";
  const std::string id = "art.velkaro.studio.desktop";
  // Our line goes directly under the first [Default Applications] header, and other lines for the
  // same key in any such group are dropped. With a.desktop and b.desktop in one group and
  // c.desktop in a repeated one, a single line is left and the second group stays as a bare
  // header.
  const std::pair<std::string, std::string> cases[] = {
      {"", "[Default Applications]\nx-scheme-handler/orvantastudio=art.velkaro.studio.desktop\n"},
      {"[Default Applications]\nx-scheme-handler/https=firefox.desktop\n",
       "[Default Applications]\nx-scheme-handler/orvantastudio=art.velkaro.studio.desktop\n"
       "x-scheme-handler/https=firefox.desktop\n"},
      // Another handler (or ours from another place) is replaced; its other groups stay.
      {"# mine\n[Added Associations]\nx-scheme-handler/orvantastudio=other.desktop;\n\n"
       "[Default Applications]\nx-scheme-handler/orvantastudio = other.desktop\ntext/html=b.desktop\n",
       "# mine\n[Added Associations]\nx-scheme-handler/orvantastudio=other.desktop;\n\n"
       "[Default Applications]\nx-scheme-handler/orvantastudio=art.velkaro.studio.desktop\n"
       "text/html=b.desktop\n"},
      // No group yet; a file without a final newline.
      {"[Added Associations]\ntext/html=b.desktop;",
       "[Added Associations]\ntext/html=b.desktop;\n\n"
       "[Default Applications]\nx-scheme-handler/orvantastudio=art.velkaro.studio.desktop\n"},
      // Duplicates, also in a repeated group, leave one line.
      {"[Default Applications]\nx-scheme-handler/orvantastudio=a.desktop\n"
       "x-scheme-handler/orvantastudio=b.desktop\n[Default Applications]\n"
       "x-scheme-handler/orvantastudio=c.desktop\n",
       "[Default Applications]\nx-scheme-handler/orvantastudio=art.velkaro.studio.desktop\n"
       "[Default Applications]\n"},
      // A key that only begins like ours is another key.
      {"[Default Applications]\nx-scheme-handler/orvantastudio2=a.desktop\n",
       "[Default Applications]\nx-scheme-handler/orvantastudio=art.velkaro.studio.desktop\n"
       "x-scheme-handler/orvantastudio2=a.desktop\n"},
  };
  for (const auto& [before, after] : cases) {
    const std::string once = with_default_handler(before, type, id);
    EXPECT_EQ(once, after) << before;
    // A second pass over the result must change nothing; otherwise repeated registration would
    // keep adding lines or blank lines to the user's list.
    EXPECT_EQ(with_default_handler(once, type, id), once) << "not stable: " << before;
  }
}

// Registers the same scheme three times: into a fresh data folder, over a stale entry, and over an
// entry that is already right.
TEST(XdgSchemeRegistryTest, WritesTheEntryAndTheDefaultAndRewritesOnlyChanges) {
  testing::FakeFolders dir;
  // Both XDG base folders point into the temporary tree before the registry is made, so the test
  // does not touch the real user's entries or defaults.
  ScopedEnv data("XDG_DATA_HOME", (dir.root / "data").string());
  ScopedEnv config("XDG_CONFIG_HOME", (dir.root / "config").string());
  // An ofstream does not create folders, so this one has to exist before the list is seeded.
  std::filesystem::create_directories(dir.root / "config");
  // The temporary stream closes at the end of this statement, so the text is complete in the file
  // before the registry reads it.
  std::ofstream(dir.root / "config" / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/https=firefox.desktop\n";

  XdgSchemeRegistry registry("art.velkaro.studio", "Orvanta Studio", "art.velkaro.studio");
  ASSERT_TRUE(registry.register_scheme("orvantastudio"));
  const auto entry_path = dir.root / "data" / "applications" / "art.velkaro.studio.desktop";
  const std::string entry = read_file(entry_path);
  // The entry names the running test program, whose path depends on the build folder and may need
  // quoting. The expected value is therefore built with exec_argument instead of being written
  // out.
  EXPECT_NE(entry.find("Exec=" + exec_argument(running_executable()->string()) + " %u\n"),
            std::string::npos)
      << entry;
  EXPECT_EQ(read_file(dir.root / "config" / "mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/orvantastudio=art.velkaro.studio.desktop\n"
            "x-scheme-handler/https=firefox.desktop\n");

  // A stale entry (the program moved) is rewritten; an unchanged one is left alone.
  std::ofstream(entry_path) << "[Desktop Entry]\nExec=/old/place %u\n";
  ASSERT_TRUE(registry.register_scheme("orvantastudio"));
  // The stale text must be gone entirely: the result equals the first entry byte for byte.
  EXPECT_EQ(read_file(entry_path), entry);
  const auto written = std::filesystem::last_write_time(entry_path);
  // Moving the time back an hour makes a rewrite visible. Had the next call written the file, its
  // time would be about now; two writes close together could otherwise carry the same time.
  std::filesystem::last_write_time(entry_path, written - std::chrono::hours(1));
  ASSERT_TRUE(registry.register_scheme("orvantastudio"));
  EXPECT_EQ(std::filesystem::last_write_time(entry_path), written - std::chrono::hours(1));
}

// A folder in the list's place cannot be read as a file. Registration must report failure, and not
// take the list for an empty one and put a new file there.
TEST(XdgSchemeRegistryTest, AnUnreadableMimeappsIsNotOverwritten) {
  testing::FakeFolders dir;
  ScopedEnv data("XDG_DATA_HOME", (dir.root / "data").string());
  ScopedEnv config("XDG_CONFIG_HOME", (dir.root / "config").string());
  std::filesystem::create_directories(dir.root / "config" / "mimeapps.list");  // a folder
  XdgSchemeRegistry registry("art.velkaro.studio", "Orvanta Studio", "art.velkaro.studio");
  EXPECT_FALSE(registry.register_scheme("orvantastudio"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.root / "config" / "mimeapps.list"));
}

}  // namespace
}  // namespace orvanta::linux_shell
