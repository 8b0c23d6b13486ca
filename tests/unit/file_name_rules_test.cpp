#include "base/file_name_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "downloads/file_names.h"
#include "signin/registry_schemes.h"

namespace orvanta {
namespace {

struct NameCase {
  const char* what;
  std::string name;
  bool plain;            // Windows opens a file of exactly this name through an ordinary path
  std::string download;  // what a download of this name is saved as under the Windows rules
};

// One set of rules, seen through both of its users: a download's name is made plain, and the
// program's path loses its \\?\ prefix only when every component is plain.
TEST(FileNameRules, DownloadsAndTheSchemeRegistrationJudgeNamesAlike) {
  const std::vector<NameCase> cases = {
      {"ordinary", "report.pdf", true, "report.pdf"},
      {"any script", "\xD8\xAA\xD9\x82\xD8\xB1\xD9\x8A\xD8\xB1.pdf", true,
       "\xD8\xAA\xD9\x82\xD8\xB1\xD9\x8A\xD8\xB1.pdf"},
      {"a device", "CON", false, "_CON"},
      {"a device before an extension", "nul.tar.gz", false, "_nul.tar.gz"},
      {"a device, a space before the extension", "CON .txt", false, "_CON .txt"},
      {"a device, spaces before the extension", "lpt3  .log", false, "_lpt3  .log"},
      {"a numbered device, any case", "Com7.exe", false, "_Com7.exe"},
      {"no device: COM0", "COM0.exe", true, "COM0.exe"},
      {"no device: a longer name", "CONSOLE .txt", true, "CONSOLE .txt"},
      {"no device: a space inside", "CO N.txt", true, "CO N.txt"},
      {"a C1 control",
       "a\xC2\x85"
       "b.txt",
       false, "a_b.txt"},
      {"the last C1 control",
       "a\xC2\x9F"
       "b",
       false, "a_b"},
      {"the first character past them",
       "a\xC2\xA0"
       "b",
       true,
       "a\xC2\xA0"
       "b"},
      {"DEL",
       "a\x7F"
       "b",
       false, "a_b"},
      {"a C0 control",
       "a\x1F"
       "b",
       false, "a_b"},
      {"a reserved character", "a|b", false, "a_b"},
      {"a dot at the end", "draft.", false, "draft"},
      {"a space at the end", "draft ", false, "draft"},
      {"dots alone", "..", false, "download"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_plain_windows_name(c.name), c.plain) << c.what;
    const std::string saved = clean_file_name(c.name, NameRules::windows);
    EXPECT_EQ(saved, c.download) << c.what;
    EXPECT_TRUE(is_plain_windows_name(saved)) << c.what;
    // A folder and the program itself: the prefix goes only where Windows takes the path as is.
    for (const std::string& rest : {R"(C:\)" + c.name + R"(\o.exe)", R"(C:\apps\)" + c.name}) {
      const std::string reported = R"(\\?\)" + rest;
      EXPECT_EQ(registration_path(reported), c.plain ? rest : reported) << c.what;
    }
  }
}

}  // namespace
}  // namespace orvanta
