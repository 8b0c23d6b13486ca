// The texts of our scheme's registration on a freedesktop desktop: the handler entry, and the
// user's mimeapps.list edited without disturbing anything else in it.
#include "signin/xdg_schemes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace orvanta {
namespace {

TEST(SchemeEntry, HandlerEntry) {
  const std::pair<std::string, std::string> cases[] = {
      {"/opt/orvanta/orvanta-studio", "Exec=/opt/orvanta/orvanta-studio %u\n"},
      {"/opt/Orvanta Studio/orvanta-studio", "Exec=\"/opt/Orvanta Studio/orvanta-studio\" %u\n"},
      {"/tmp/a\"b/x", "Exec=\"/tmp/a\\\\\"b/x\" %u\n"},
      {"/tmp/new\nline/x", "Exec=\"/tmp/new\\nline/x\" %u\n"},
  };
  for (const auto& [program, exec] : cases) {
    const std::string entry =
        scheme_handler_entry({"Orvanta Studio", program, "art.velkaro.studio", "orvantastudio"});
    EXPECT_EQ(entry,
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Orvanta Studio\n" +
                  exec +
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

}  // namespace
}  // namespace orvanta
