// Registering our scheme with a freedesktop desktop: the handler entry, and the user's
// mimeapps.list edited without disturbing anything else in it.
#include "shells/linux/scheme_registry_xdg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "shells/linux/desktop_entry.h"
#include "shells/linux/scheme_entry.h"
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

TEST(SchemeEntry, HandlerEntry) {
  const std::pair<std::string, std::string> cases[] = {
      {"/opt/orvanta/orvanta-studio", "Exec=/opt/orvanta/orvanta-studio %u\n"},
      {"/opt/Orvanta Studio/orvanta-studio", "Exec=\"/opt/Orvanta Studio/orvanta-studio\" %u\n"},
      {"/tmp/a\"b/x", "Exec=\"/tmp/a\\\\\"b/x\" %u\n"},
      {"/tmp/new\nline/x", "Exec=\"/tmp/new\\nline/x\" %u\n"},
  };
  for (const auto& [program, exec] : cases) {
    const std::string entry = scheme_handler_entry(
        {"Orvanta Studio", program, "art.velkaro.studio", "orvantastudio"});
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

TEST(SchemeEntry, RecognisesOnlyOurOwnHandlerEntry) {
  const SchemeHandler handler{"Orvanta Studio", "/usr/bin/orvanta-studio", "art.velkaro.studio",
                              "orvantastudio"};
  const std::string ours = scheme_handler_entry(handler);
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = ours;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::pair<std::string, bool> cases[] = {
      {ours, true},
      // The shorter entry the first builds wrote.
      {"[Desktop Entry]\nType=Application\nName=Orvanta Studio\nExec=/opt/o/orvanta-studio %u\n"
       "NoDisplay=true\nMimeType=x-scheme-handler/orvantastudio;\n",
       true},
      // Written by an earlier start from another place.
      {replaced("Exec=/usr/bin/orvanta-studio %u", "Exec=\"/home/u/My Build/x\" %u"), true},
      // The installed entry, or one the user edited or wrote: never ours to remove.
      {replaced("NoDisplay=true\n", ""), false},
      {replaced("Exec=/usr/bin/orvanta-studio %u", "Exec=/usr/bin/orvanta-studio"), false},
      {replaced("Exec=/usr/bin/orvanta-studio %u", "Exec= %u"), false},
      {ours + "Categories=Office;\n", false},
      {ours.substr(0, ours.size() - 1), false},
      {"", false},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(is_scheme_handler_entry(text, handler), expected) << text;
  }
}

TEST(SchemeEntry, DefaultHandlerInMimeapps) {
  const std::string type = "x-scheme-handler/orvantastudio";
  const std::string id = "ours.desktop";
  const std::pair<std::string, std::string> cases[] = {
      {"", "[Default Applications]\nx-scheme-handler/orvantastudio=ours.desktop\n"},
      {"[Default Applications]\nx-scheme-handler/https=firefox.desktop\n",
       "[Default Applications]\nx-scheme-handler/orvantastudio=ours.desktop\n"
       "x-scheme-handler/https=firefox.desktop\n"},
      // Another handler (or ours from another place) is replaced; its other groups stay.
      {"# mine\n[Added Associations]\nx-scheme-handler/orvantastudio=other.desktop;\n\n"
       "[Default Applications]\nx-scheme-handler/orvantastudio = other.desktop\ntext/html=b.desktop\n",
       "# mine\n[Added Associations]\nx-scheme-handler/orvantastudio=other.desktop;\n\n"
       "[Default Applications]\nx-scheme-handler/orvantastudio=ours.desktop\n"
       "text/html=b.desktop\n"},
      // No group yet; a file without a final newline.
      {"[Added Associations]\ntext/html=b.desktop;",
       "[Added Associations]\ntext/html=b.desktop;\n\n"
       "[Default Applications]\nx-scheme-handler/orvantastudio=ours.desktop\n"},
      // Duplicates, also in a repeated group, leave one line.
      {"[Default Applications]\nx-scheme-handler/orvantastudio=a.desktop\n"
       "x-scheme-handler/orvantastudio=b.desktop\n[Default Applications]\n"
       "x-scheme-handler/orvantastudio=c.desktop\n",
       "[Default Applications]\nx-scheme-handler/orvantastudio=ours.desktop\n"
       "[Default Applications]\n"},
      // A key that only begins like ours is another key.
      {"[Default Applications]\nx-scheme-handler/orvantastudio2=a.desktop\n",
       "[Default Applications]\nx-scheme-handler/orvantastudio=ours.desktop\n"
       "x-scheme-handler/orvantastudio2=a.desktop\n"},
  };
  for (const auto& [before, after] : cases) {
    const std::string once = with_default_handler(before, type, id);
    EXPECT_EQ(once, after) << before;
    EXPECT_EQ(with_default_handler(once, type, id), once) << "not stable: " << before;
  }
}

TEST(XdgSchemeRegistryTest, WritesTheEntryAndTheDefaultAndRewritesOnlyChanges) {
  testing::FakeFolders dir;
  ScopedEnv data("XDG_DATA_HOME", (dir.root / "data").string());
  ScopedEnv config("XDG_CONFIG_HOME", (dir.root / "config").string());
  std::filesystem::create_directories(dir.root / "config");
  std::ofstream(dir.root / "config" / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/https=firefox.desktop\n";

  XdgSchemeRegistry registry("art.velkaro.studio", "Orvanta Studio");
  ASSERT_TRUE(registry.register_scheme("orvantastudio"));
  const auto entry_path =
      dir.root / "data" / "applications" / "art.velkaro.studio.url-handler.desktop";
  const std::string entry = read_file(entry_path);
  EXPECT_NE(entry.find("Exec=" + exec_argument(running_executable()->string()) + " %u\n"),
            std::string::npos)
      << entry;
  EXPECT_EQ(read_file(dir.root / "config" / "mimeapps.list"),
            "[Default Applications]\n"
            "x-scheme-handler/orvantastudio=art.velkaro.studio.url-handler.desktop\n"
            "x-scheme-handler/https=firefox.desktop\n");

  // A stale entry (the program moved) is rewritten; an unchanged one is left alone.
  std::ofstream(entry_path) << "[Desktop Entry]\nExec=/old/place %u\n";
  ASSERT_TRUE(registry.register_scheme("orvantastudio"));
  EXPECT_EQ(read_file(entry_path), entry);
  const auto written = std::filesystem::last_write_time(entry_path);
  std::filesystem::last_write_time(entry_path, written - std::chrono::hours(1));
  ASSERT_TRUE(registry.register_scheme("orvantastudio"));
  EXPECT_EQ(std::filesystem::last_write_time(entry_path), written - std::chrono::hours(1));
}

TEST(XdgSchemeRegistryTest, RemovesOnlyOurOlderEntryThatHidTheInstalledOne) {
  testing::FakeFolders dir;
  ScopedEnv data("XDG_DATA_HOME", (dir.root / "data").string());
  ScopedEnv config("XDG_CONFIG_HOME", (dir.root / "config").string());
  const auto applications = dir.root / "data" / "applications";
  const auto own_id = applications / "art.velkaro.studio.desktop";
  std::filesystem::create_directories(applications);
  const SchemeHandler handler{"Orvanta Studio", "/old/place/orvanta-studio", "art.velkaro.studio",
                              "orvantastudio"};
  XdgSchemeRegistry registry("art.velkaro.studio", "Orvanta Studio");

  std::ofstream(own_id) << scheme_handler_entry(handler);
  ASSERT_TRUE(registry.register_scheme("orvantastudio"));
  EXPECT_FALSE(std::filesystem::exists(own_id));

  // The user's own entry under that id (a custom launcher) stays.
  const std::string users = "[Desktop Entry]\nType=Application\nName=Mine\nExec=orvanta-studio\n";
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
    void (*make)(const fs::path&);
    fs::file_type left;
  };
  const Case cases[] = {
      {"a folder", [](const fs::path& p) { fs::create_directories(p); }, fs::file_type::directory},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, fs::file_type::fifo},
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
    EXPECT_EQ(fs::symlink_status(mimeapps).type(), c.left) << c.what;
    if (c.left == fs::file_type::regular) {
      EXPECT_EQ(fs::file_size(mimeapps), 1024u * 1024 + 1) << c.what;
    }
  }
}

}  // namespace
}  // namespace orvanta::linux_shell
