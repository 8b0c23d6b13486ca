// Registering our scheme with a freedesktop desktop: the handler entry, and the user's
// mimeapps.list edited without disturbing anything else in it.
#include "shells/linux/scheme_registry_xdg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "base/desktop_entry.h"
#include "shells/linux/program_path.h"
#include "signin/xdg_schemes.h"
#include "support/fake_platform.h"
#include "support/scoped_env.h"

namespace orvanta::linux_shell {
namespace {

using testing::ScopedEnv;

// Reads the file byte for byte. One that cannot be opened gives an empty string, so a missing file
// shows up as a failed comparison in the test, not as an error here.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Registers the same scheme three times: on a clean data folder, over a stale entry, and over a
// correct one.
TEST(XdgSchemeRegistryTest, WritesTheEntryAndTheDefaultAndRewritesOnlyChanges) {
  testing::FakeFolders dir;
  // Both variables point into the temporary folder before the registry is made, so the test works
  // on its own files and not on the desktop settings of whoever runs it.
  ScopedEnv data("XDG_DATA_HOME", (dir.root / "data").string());
  ScopedEnv config("XDG_CONFIG_HOME", (dir.root / "config").string());
  std::filesystem::create_directories(dir.root / "config");
  // The unnamed stream is closed at the end of the statement, so the text is on disk before the
  // registry reads it.
  std::ofstream(dir.root / "config" / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/https=firefox.desktop\n";

  XdgSchemeRegistry registry("art.velkaro.studio", "Orvanta Studio");
  ASSERT_TRUE(registry.register_scheme("orvantastudio"));
  const auto entry_path =
      dir.root / "data" / "applications" / "art.velkaro.studio.url-handler.desktop";
  const std::string entry = read_file(entry_path);
  // The entry has to start the running program, here the test binary, with its path quoted as a
  // desktop entry requires; %u is where the desktop puts the link.
  EXPECT_NE(entry.find("Exec=" + exec_argument(running_executable()->string()) + " %u\n"),
            std::string::npos)
      << entry;
  // Our line goes directly below the group's header, and the line for https keeps its text.
  EXPECT_EQ(read_file(dir.root / "config" / "mimeapps.list"),
            "[Default Applications]\n"
            "x-scheme-handler/orvantastudio=art.velkaro.studio.url-handler.desktop\n"
            "x-scheme-handler/https=firefox.desktop\n");

  // A stale entry (the program moved) is rewritten; an unchanged one is left alone.
  std::ofstream(entry_path) << "[Desktop Entry]\nExec=/old/place %u\n";
  ASSERT_TRUE(registry.register_scheme("orvantastudio"));
  EXPECT_EQ(read_file(entry_path), entry);
  const auto written = std::filesystem::last_write_time(entry_path);
  // Moving the time back an hour makes a rewrite visible: even one with the same content would
  // stamp the current time, while two writes in quick succession might carry equal times.
  std::filesystem::last_write_time(entry_path, written - std::chrono::hours(1));
  ASSERT_TRUE(registry.register_scheme("orvantastudio"));
  EXPECT_EQ(std::filesystem::last_write_time(entry_path), written - std::chrono::hours(1));
}

TEST(XdgSchemeRegistryTest, RemovesOnlyOurOlderEntryThatHidTheInstalledOne) {
  testing::FakeFolders dir;
  ScopedEnv data("XDG_DATA_HOME", (dir.root / "data").string());
  ScopedEnv config("XDG_CONFIG_HOME", (dir.root / "config").string());
  const auto applications = dir.root / "data" / "applications";
  // Named by the application id alone, unlike the url-handler entry. An entry in the user's data
  // folder takes precedence over an installed one with the same id.
  const auto own_id = applications / "art.velkaro.studio.desktop";
  std::filesystem::create_directories(applications);
  // The program path is an old one, so the entry must be recognised as ours without matching the
  // path of the running program.
  const SchemeHandler handler{"Orvanta Studio", "/old/place/orvanta-studio", "art.velkaro.studio",
                              "orvantastudio"};
  XdgSchemeRegistry registry("art.velkaro.studio", "Orvanta Studio");

  std::ofstream(own_id) << scheme_handler_entry(handler);
  ASSERT_TRUE(registry.register_scheme("orvantastudio"));
  EXPECT_FALSE(std::filesystem::exists(own_id));

  // The user's own entry under that id (a custom launcher) stays.
  const std::string users = "[Desktop Entry]\nType=Application\nName=Mine\nExec=orvanta-studio\n";
  // The registration above removed the file, so this creates it anew with a text that
  // scheme_handler_entry did not make.
  std::ofstream(own_id) << users;
  ASSERT_TRUE(registry.register_scheme("orvantastudio"));
  EXPECT_EQ(read_file(own_id), users);
}

// The user's other defaults live in mimeapps.list: one that cannot be read whole is never
// replaced by a file holding only ours. Nor does the registration wait on a FIFO.
TEST(XdgSchemeRegistryTest, AnUnreadableMimeappsIsNotOverwritten) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    // A plain function pointer, to which the lambdas below convert as they capture nothing. A
    // failed ASSERT inside one leaves only that lambda, not the test.
    void (*make)(const fs::path&);
    fs::file_type left;
  };
  // Three ways to be unreadable: the wrong kind of file, one whose opening could block, and one of
  // 1024 * 1024 + 1 = 1048577 bytes, a single byte over 1 MiB.
  const Case cases[] = {
      {"a folder", [](const fs::path& p) { fs::create_directories(p); }, fs::file_type::directory},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       fs::file_type::fifo},
      {"larger than any real one",
       [](const fs::path& p) { std::ofstream(p) << std::string(1024 * 1024 + 1, '#'); },
       fs::file_type::regular},
  };
  for (const auto& c : cases) {
    testing::FakeFolders dir;
    ScopedEnv data("XDG_DATA_HOME", (dir.root / "data").string());
    ScopedEnv config("XDG_CONFIG_HOME", (dir.root / "config").string());
    const auto mimeapps = dir.root / "config" / "mimeapps.list";
    fs::create_directories(mimeapps.parent_path());
    c.make(mimeapps);
    XdgSchemeRegistry registry("art.velkaro.studio", "Orvanta Studio");
    EXPECT_FALSE(registry.register_scheme("orvantastudio")) << c.what;
    // Asks for the type without opening the file, so the check itself cannot block on the FIFO.
    EXPECT_EQ(fs::symlink_status(mimeapps).type(), c.left) << c.what;
    // A replacement would also be a regular file, so the type proves nothing in this case; the
    // unchanged size does.
    if (c.left == fs::file_type::regular) {
      EXPECT_EQ(fs::file_size(mimeapps), 1024u * 1024 + 1) << c.what;
    }
  }
}

}  // namespace
}  // namespace orvanta::linux_shell
