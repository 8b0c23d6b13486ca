/*
 * Tests how starting with the system is switched on and off through the registry, using a fake
 * registry in place of the real one. The first tests cover the pure parts: quoting an argument,
 * building the Run text and reading a StartupApproved record. The rest drive RegistryAutostart,
 * which tries the machine hive first and turns to the user hive only when access is denied.
 * Whether the entry is on depends on both a Run value and the StartupApproved records, so the
 * tests set up and inspect the two keys separately.
 */
#include "autostart/registry_autostart.h"

#include <gtest/gtest.h>

#include "base/names.h"
#include "base/windows_command_line.h"
#include "support/fake_registry.h"

namespace orvanta {
namespace {

using testing::FakeRegistry;
constexpr auto machine = RegistryHive::local_machine;
constexpr auto user = RegistryHive::current_user;
constexpr std::string_view entry = "Orvanta Studio";
const std::string program = R"(C:\Program Files\Orvanta Studio\orvanta-studio.exe)";

// Low byte first, then a two-byte terminator: u"A" gives 41 00 00 00.
std::vector<std::uint8_t> utf16le(std::u16string_view text) {
  std::vector<std::uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

RegistryValue binary(std::vector<std::uint8_t> bytes) {
  return {RegistryValue::Type::binary, std::move(bytes)};
}

const RegistryValue allowed = binary({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
// What disables the entry is that the last 8 bytes are not all zero; the leading 3 has no say, as
// the StartupApproved test shows.
const RegistryValue disabled_by_user =
    binary({3, 0, 0, 0, 0x2A, 0x9F, 0x11, 0x5B, 0x7C, 0x43, 0xD9, 0x01});

TEST(WindowsCommandLine, QuotingAnArgument) {
  // In the row with two backslashes before a quote, the two become four and one more escapes the
  // quote, five in all. The last row shows that bytes outside ASCII do not call for quotes.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"--hidden", "--hidden"},
      {"", R"("")"},
      {"a b", R"("a b")"},
      {"a\tb", "\"a\tb\""},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\dir\)", R"(C:\dir\)"},           // no space: backslashes stay as they are
      {R"(C:\my dir\)", R"("C:\my dir\\")"},  // before the closing quote: doubled
      {R"(a\\"b c)", R"("a\\\\\"b c")"},      // before an escaped quote: doubled, plus one
      {R"(a\b c)", R"("a\b c")"},             // elsewhere: unchanged
      {"\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A", "\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A"},
  };
  for (const auto& [argument, quoted] : cases)
    EXPECT_EQ(quote_windows_argument(argument), quoted) << argument;
}

TEST(RunValue, Text) {
  using Args = std::vector<std::string>;
  struct Case {
    std::string path;
    Args args;
    std::optional<std::string> text;
  };
  // No text comes back for a path that is empty once its quotes are off, or has a quote inside, or
  // for a NUL in the path or an argument. The explicit lengths 9 and 3 carry the NUL into the
  // string; without them the literal would end there and look valid.
  const Case cases[] = {
      {program, {"--hidden"}, "\"" + program + "\" --hidden"},
      {"\"" + program + "\"", {"--hidden"}, "\"" + program + "\" --hidden"},  // quotes taken off
      {R"(C:\a.exe)", {}, R"("C:\a.exe")"},
      {R"(C:\a.exe)", {"--hidden", "", "x y"}, R"("C:\a.exe" --hidden "" "x y")"},
      {"", {"--hidden"}, std::nullopt},
      {"\"\"", {"--hidden"}, std::nullopt},
      {R"(C:\a"b.exe)", {}, std::nullopt},
      {std::string("C:\\a\0.exe", 9), {}, std::nullopt},
      {R"(C:\a.exe)", {std::string("x\0y", 3)}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto text = run_value_text(c.path, c.args);
    // Turns a failure into nullopt, so the rows check that the call failed but not with which
    // error.
    EXPECT_EQ(text ? std::optional(*text) : std::nullopt, c.text) << c.path;
  }
}

TEST(StartupApproved, WhatDisablesAnEntry) {
  // The second row has only 7 bytes, so its last byte, though not zero, disables nothing; 8 bytes
  // are enough, as the sixth row shows.
  const std::pair<std::vector<std::uint8_t>, bool> cases[] = {
      {{}, false},
      {{3, 0, 0, 0, 0, 0, 1}, false},  // shorter than 8 bytes
      {{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},  // only the last 8 bytes count
      {{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, true},
      {{0, 0, 0, 0, 0, 0, 0, 1}, true},
      {disabled_by_user.data, true},
  };
  for (const auto& [bytes, disabled] : cases) {
    EXPECT_EQ(startup_approved_disables(bytes), disabled) << bytes.size();
  }
}

// The registry must be declared before autostart, which is constructed with it. run and approved
// read the fake directly, so a test sees what is stored and not what RegistryAutostart reports.
struct AutostartFixture {
  FakeRegistry registry;
  RegistryAutostart autostart{registry, std::string(entry), program, {"--hidden"}};
  std::optional<RegistryValue> run(RegistryHive hive) const {
    return registry.find(hive, names::run_key, entry);
  }
  std::optional<RegistryValue> approved(RegistryHive hive) const {
    return registry.find(hive, names::startup_approved_key, entry);
  }
};

TEST(RegistryAutostart, StandardUserSwitchesOnInTheUserHive) {
  AutostartFixture f;
  // Refused writes to the machine hive are what makes this a standard user; a fixture without the
  // flag plays the elevated one.
  f.registry.machine.deny_writes = true;
  f.registry.create_key(machine, names::run_key);
  // The key has to exist beforehand for enable to leave an "allowed" record in it; the next test
  // covers its absence.
  f.registry.create_key(user, names::startup_approved_key);
  EXPECT_EQ(f.autostart.is_enabled(), false);

  ASSERT_TRUE(f.autostart.enable());
  EXPECT_FALSE(f.run(machine));
  const auto run = f.run(user);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->type, RegistryValue::Type::string);
  EXPECT_EQ(run->data,
            utf16le(u"\"C:\\Program Files\\Orvanta Studio\\orvanta-studio.exe\" --hidden"));
  EXPECT_EQ(f.approved(user), allowed);
  EXPECT_EQ(f.autostart.is_enabled(), true);

  ASSERT_TRUE(f.autostart.disable());
  EXPECT_FALSE(f.run(user));
  EXPECT_EQ(f.autostart.is_enabled(), false);
}

// Without a StartupApproved key, enable writes the Run value alone and does not create the key in
// either hive.
TEST(RegistryAutostart, NoStartupApprovedKeyIsMade) {
  AutostartFixture f;
  f.registry.machine.deny_writes = true;
  ASSERT_TRUE(f.autostart.enable());
  EXPECT_TRUE(f.run(user));
  EXPECT_FALSE(f.approved(user));
  EXPECT_FALSE(f.approved(machine));
}

TEST(RegistryAutostart, ElevatedWritesTheMachineHive) {
  AutostartFixture f;
  f.registry.create_key(machine, names::startup_approved_key);
  ASSERT_TRUE(f.autostart.enable());
  EXPECT_TRUE(f.run(machine));
  EXPECT_FALSE(f.run(user));
  EXPECT_EQ(f.approved(machine), allowed);

  // Later, without elevation: switching off is refused by the machine hive, the user hive has
  // no value to delete, so the entry stays on.
  f.registry.machine.deny_writes = true;
  // Success here means only that no error is to be reported; is_enabled tells whether the entry is
  // really off.
  EXPECT_TRUE(f.autostart.disable());
  EXPECT_TRUE(f.run(machine));
  EXPECT_EQ(f.autostart.is_enabled(), true);
}

// The machine hive accepts the change, so disable does not go on to the user hive, even though the
// machine hive had no value to delete.
TEST(RegistryAutostart, ElevatedSwitchOffLeavesTheUserValue) {
  AutostartFixture f;
  f.registry.create_key(machine, names::run_key);
  f.registry.put(user, names::run_key, entry, registry_string(u"\"C:\\old.exe\" --hidden"));
  EXPECT_EQ(f.autostart.is_enabled(), true);  // a value pointing elsewhere still counts
  EXPECT_TRUE(f.autostart.disable());
  EXPECT_TRUE(f.run(user));
  EXPECT_EQ(f.autostart.is_enabled(), true);
}

TEST(RegistryAutostart, TheUsersChoiceInTheTaskManager) {
  AutostartFixture f;
  f.registry.machine.deny_writes = true;
  f.registry.put(user, names::run_key, entry, registry_string(u"\"C:\\a.exe\" --hidden"));
  // Each pass ends with "allowed" in its hive, so the machine record cannot influence the pass for
  // the user hive.
  for (auto hive : {machine, user}) {  // a record in either hive counts
    f.registry.put(hive, names::startup_approved_key, entry, disabled_by_user);
    EXPECT_EQ(f.autostart.is_enabled(), false);
    f.registry.put(hive, names::startup_approved_key, entry, allowed);
    EXPECT_EQ(f.autostart.is_enabled(), true);
  }
  f.registry.put(user, names::startup_approved_key, entry, disabled_by_user);
  // Switching on allows it again.
  ASSERT_TRUE(f.autostart.enable());
  EXPECT_EQ(f.approved(user), allowed);
  EXPECT_EQ(f.autostart.is_enabled(), true);
  // A short value disables nothing.
  f.registry.put(user, names::startup_approved_key, entry, binary({3, 0, 0, 0}));
  EXPECT_EQ(f.autostart.is_enabled(), true);
}

TEST(RegistryAutostart, FailuresOtherThanAccessDeniedAreReturned) {
  {
    AutostartFixture f;
    f.registry.machine.fail_with = "io";
    EXPECT_EQ(f.autostart.enable().error().code, "io");
    EXPECT_EQ(f.autostart.disable().error().code, "io");
    EXPECT_EQ(f.autostart.is_enabled().error().code, "io");
    // The user hive would have accepted the write, so an empty one proves that enable stopped at
    // the machine hive's error.
    EXPECT_FALSE(f.run(user));  // no fallback for anything but a refusal
  }
  {
    AutostartFixture f;  // both hives refuse: the user hive's refusal is the answer
    f.registry.machine.deny_writes = f.registry.user.deny_writes = true;
    f.registry.create_key(user, names::run_key);
    EXPECT_EQ(f.autostart.enable().error().code, registry_access_denied);
  }
  {
    AutostartFixture f;  // the Run value cannot be read: an error, not "off"
    f.registry.create_key(machine, names::run_key);
    f.registry.machine.deny_reads = true;
    // Asks whether there is an answer at all: an answer of "off" would be a success holding false
    // and would fail this check.
    EXPECT_FALSE(f.autostart.is_enabled());
  }
  {
    // Built without the fixture, because the fixture always passes a valid program path.
    FakeRegistry registry;
    RegistryAutostart no_path{registry, std::string(entry), "", {"--hidden"}};
    EXPECT_EQ(no_path.enable().error().code, "autostart");
    EXPECT_EQ(registry.writes, 0);  // nothing is written before the value is known to be good
  }
}

}  // namespace
}  // namespace orvanta
