#include "signin/registry_schemes.h"

#include <gtest/gtest.h>

#include "support/fake_registry.h"

namespace orvanta {
namespace {

// The terminator is always added, so even u"" gives two zero bytes.
std::vector<std::uint8_t> reg_sz(std::u16string_view text) {
  std::vector<std::uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

TEST(SchemeRegistration, LongPathPrefix) {
  // The row with this name is 7 + 256 + 6 = 269 characters long, so it is over the whole-path
  // limit as well.
  const std::string component_256(256, 'a');
  // 260 characters in all, prefix included.
  const std::string at_limit = R"(\\?\C:\)" + std::string(249, 'b') + ".exe";
  ASSERT_EQ(at_limit.size(), 260u);
  // The prefix turns off the usual Windows path parsing, so it may go only where the shorter path
  // still names the same file. Parsing would resolve "." and "..", drop a trailing dot or space
  // and take CON or nul.txt for a device; such paths come back unchanged. The length limit counts
  // the prefix: 260 characters are cut to 256, 261 are left alone.
  const std::pair<std::string, std::string> cases[] = {
      {R"(C:\Apps\orvanta.exe)", R"(C:\Apps\orvanta.exe)"},
      {R"(\\?\C:\Apps\orvanta.exe)", R"(C:\Apps\orvanta.exe)"},
      {R"(\\?\d:\Program Files\Orvanta Studio\orvanta-studio.exe)",
       R"(d:\Program Files\Orvanta Studio\orvanta-studio.exe)"},
      {"\\\\?\\C:\\\xD8\xA8\xD8\xB1\xD8\xA7\xD9\x85\xD8\xAC\\o.exe",
       "C:\\\xD8\xA8\xD8\xB1\xD8\xA7\xD9\x85\xD8\xAC\\o.exe"},
      {at_limit, at_limit.substr(4)},
      {at_limit + "x", at_limit + "x"},  // 261
      {R"(\\?\C:\)" + component_256 + R"(\o.exe)", R"(\\?\C:\)" + component_256 + R"(\o.exe)"},
      {R"(\\?\C:\a\.\o.exe)", R"(\\?\C:\a\.\o.exe)"},
      {R"(\\?\C:\a\..\o.exe)", R"(\\?\C:\a\..\o.exe)"},
      {R"(\\?\C:\a \o.exe)", R"(\\?\C:\a \o.exe)"},  // ends in a space
      {R"(\\?\C:\a.\o.exe)", R"(\\?\C:\a.\o.exe)"},  // ends in a dot
      {R"(\\?\C:\a\\o.exe)", R"(\\?\C:\a\\o.exe)"},  // empty component
      {R"(\\?\C:\a|b\o.exe)", R"(\\?\C:\a|b\o.exe)"},
      {R"(\\?\C:\a*b\o.exe)", R"(\\?\C:\a*b\o.exe)"},
      {R"(\\?\C:\a:b\o.exe)", R"(\\?\C:\a:b\o.exe)"},
      {R"(\\?\C:\a/b\o.exe)", R"(\\?\C:\a/b\o.exe)"},
      {"\\\\?\\C:\\a\x01"
       "b\\o.exe",
       "\\\\?\\C:\\a\x01"
       "b\\o.exe"},
      {R"(\\?\C:\CON\o.exe)", R"(\\?\C:\CON\o.exe)"},
      {R"(\\?\C:\apps\nul.txt)", R"(\\?\C:\apps\nul.txt)"},
      {R"(\\?\C:\apps\Com7)", R"(\\?\C:\apps\Com7)"},
      {R"(\\?\C:\apps\LPT1.exe)", R"(\\?\C:\apps\LPT1.exe)"},
      {R"(\\?\C:\apps\COM0.exe)", R"(C:\apps\COM0.exe)"},  // not a device
      {R"(\\?\C:\apps\CONSOLE.exe)", R"(C:\apps\CONSOLE.exe)"},
      {R"(\\?\UNC\server\share\o.exe)", R"(\\?\UNC\server\share\o.exe)"},  // not a drive path
      {R"(\\?\C:)", R"(\\?\C:)"},
  };
  for (const auto& [reported, written] : cases) {
    EXPECT_EQ(registration_path(reported), written) << reported;
  }
}

TEST(SchemeRegistration, ValuesByteForByte) {
  const auto writes =
      scheme_registration("orvantastudio", "art.velkaro.studio",
                          R"(\\?\C:\Program Files\Orvanta Studio\orvanta-studio.exe)");
  // The loop indexes expected with the same i, so a fifth write would read past its end.
  ASSERT_EQ(writes.size(), 4u);
  // An empty name is the key's default value. The command puts the program path in quotes because
  // it contains spaces, and "%1" is where Windows inserts the opened URL; the icon value takes the
  // path unquoted, followed by an index.
  const std::tuple<std::string, std::string, std::u16string> expected[] = {
      {R"(Software\Classes\orvantastudio)", "", u"URL:art.velkaro.studio protocol"},
      {R"(Software\Classes\orvantastudio)", "URL Protocol", u""},
      {R"(Software\Classes\orvantastudio\DefaultIcon)", "",
       uR"(C:\Program Files\Orvanta Studio\orvanta-studio.exe,0)"},
      {R"(Software\Classes\orvantastudio\shell\open\command)", "",
       uR"("C:\Program Files\Orvanta Studio\orvanta-studio.exe" "%1")"},
  };
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const auto& [key, name, data] = expected[i];
    EXPECT_EQ(writes[i].key, key) << i;
    EXPECT_EQ(writes[i].name, name) << i;
    EXPECT_EQ(writes[i].value.type, RegistryValue::Type::string) << i;
    EXPECT_EQ(writes[i].value.data, reg_sz(data)) << i;
  }
  // Spelled out without reg_sz, so a mistake in that helper cannot hide here.
  EXPECT_EQ(writes[1].value.data, (std::vector<std::uint8_t>{0, 0}));
}

TEST(SchemeRegistration, WrittenForTheCurrentUserEveryTime) {
  testing::FakeRegistry registry;
  // Any write to the machine hive would fail with this code and make register_scheme fail too.
  registry.machine.fail_with = "must-not-be-used";
  RegistrySchemeRegistry old_place(registry, "art.velkaro.studio", R"(C:\old\o.exe)");
  ASSERT_TRUE(old_place.register_scheme("orvantastudio"));
  // The same registry with another program path, as after the program has moved: the old values
  // must be overwritten, not kept because they exist.
  RegistrySchemeRegistry moved(registry, "art.velkaro.studio", R"(D:\new\o.exe)");
  ASSERT_TRUE(moved.register_scheme("orvantastudio"));
  EXPECT_EQ(registry
                .find(RegistryHive::current_user,
                      R"(Software\Classes\orvantastudio\shell\open\command)", "")
                ->data,
            reg_sz(uR"("D:\new\o.exe" "%1")"));
  EXPECT_EQ(
      registry
          .find(RegistryHive::current_user, R"(Software\Classes\orvantastudio\DefaultIcon)", "")
          ->data,
      reg_sz(uR"(D:\new\o.exe,0)"));

  // A refusal stops at the first value and is reported; so is an unknown program path.
  testing::FakeRegistry refusing;
  refusing.user.deny_writes = true;
  EXPECT_EQ(RegistrySchemeRegistry(refusing, "id", R"(C:\o.exe)")
                .register_scheme("orvantastudio")
                .error()
                .code,
            registry_access_denied);
  // The count includes refused writes: one of the four was tried and the other three were not.
  EXPECT_EQ(refusing.writes, 1);
  // This registry accepts writes for the user, so the empty path alone causes the failure.
  EXPECT_FALSE(RegistrySchemeRegistry(registry, "id", "").register_scheme("orvantastudio"));
}

}  // namespace
}  // namespace orvanta
