// The registry adapter against the system's registry: values come back byte for byte through
// the port and through the raw API, missing keys and values are "not-found", and the core's
// start-at-login and scheme registrations land where Windows reads them. Every test works under
// names of its own process and removes what it made.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "autostart/registry_autostart.h"
#include "base/names.h"
#include "shells/windows/registry_win32.h"
#include "shells/windows/wide_text.h"
#include "signin/registry_schemes.h"

namespace orvanta::windows_shell {
namespace {

// The adapter takes these port hives while the raw helpers take HKEY roots, so a check through
// both names the same hive twice.
constexpr auto user = RegistryHive::current_user;
constexpr auto machine = RegistryHive::local_machine;

// The process id keeps two test programs running at once from sharing keys. Tests within one
// process get the same suffix, so each has to clean up before the next begins.
std::string own_suffix() { return std::to_string(GetCurrentProcessId()); }

struct RawValue {
  DWORD type = REG_NONE;
  std::vector<std::uint8_t> data;
};

// Reads a value with the plain Win32 API, exactly as stored, independent of the adapter.
std::optional<RawValue> raw_read(HKEY root, const std::string& key, const std::string& name) {
  HKEY handle = nullptr;
  // A key that is missing and one that cannot be opened give the same empty answer.
  if (RegOpenKeyExW(root, to_wide(key).c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
    return std::nullopt;
  RawValue value;
  DWORD size = 0;
  // The first call passes no buffer and so learns only the type and the size in bytes.
  LSTATUS status =
      RegQueryValueExW(handle, to_wide(name).c_str(), nullptr, &value.type, nullptr, &size);
  if (status == ERROR_SUCCESS) {
    value.data.resize(size);
    // Should the value have grown since the size was asked, this call fails and the function
    // answers nothing rather than cut bytes. An empty value is asked for with size 0 and still
    // succeeds.
    status = RegQueryValueExW(handle, to_wide(name).c_str(), nullptr, &value.type,
                              value.data.data(), &size);
    // The size now says how many bytes were copied, which is fewer if the value shrank between the
    // two calls.
    value.data.resize(size);
  }
  // The status is looked at only after this, so the handle is closed on failure too.
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return value;
}

// A REG_SZ as Windows itself hands it to a program asking for a string.
std::optional<std::wstring> raw_string(HKEY root, const std::string& key, const std::string& name) {
  wchar_t text[1024];
  // The size counts bytes, not characters: 2048 for the 1024 wide characters. A longer text fails
  // the call and reads as no value.
  DWORD size = sizeof text;
  // The flag refuses every type but REG_SZ. RegGetValueW also adds a terminating NUL when the
  // stored text has none, so the array can be read as a C string; only raw_read shows whether the
  // NUL was really stored.
  if (RegGetValueW(root, to_wide(key).c_str(), to_wide(name).c_str(), RRF_RT_REG_SZ, nullptr, text,
                   &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(text);
}

bool raw_key_exists(HKEY root, const std::string& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(root, to_wide(key).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
    return false;
  RegCloseKey(handle);
  return true;
}

// Removes a key with everything below it when the test ends.
struct RemovedAtEnd {
  HKEY root;
  std::string key;
  // Because a subkey is named, RegDeleteTreeW removes that key itself and not only what is below
  // it. The result is ignored, so a test that never made the key ends quietly as well.
  ~RemovedAtEnd() { RegDeleteTreeW(root, to_wide(key).c_str()); }
};

RegistryValue binary(std::vector<std::uint8_t> data) {
  return {RegistryValue::Type::binary, std::move(data)};
}

// GoogleTest builds a new fixture for each test, so the destructor of `cleanup` runs between tests
// and the next one starts without the key, although `base` is the same. It clears only the current
// user's hive, so tests on this fixture should write nowhere else.
class Win32RegistryTest : public ::testing::Test {
 protected:
  Win32Registry registry;
  const std::string base = R"(Software\OrvantaAdapterTest-)" + own_suffix();
  // Copies `base`, which therefore has to be declared before it.
  RemovedAtEnd cleanup{HKEY_CURRENT_USER, base};
};

TEST_F(Win32RegistryTest, ValuesComeBackByteForByte) {
  std::vector<std::uint8_t> large(100'000);
  // The bytes run 0, 7, 14 and wrap at 256 (i = 37 gives 259, stored as 3), so a cut or shifted
  // block would not compare equal.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7);
  struct Case {
    std::string key;  // below the test's own key; parents are made as needed
    std::string name;
    RegistryValue value;
    DWORD raw_type;
  };
  const Case cases[] = {
      {"", "", registry_string(u"URL:art.velkaro.studio protocol"), REG_SZ},
      {"", "URL Protocol", registry_string(u""), REG_SZ},
      {R"(a\b\c)", "\xD9\x82\xD9\x8A\xD9\x85\xD8\xA9",
       registry_string(u"\"C:\\\u0623\u0648\\o.exe\" \"%1\""), REG_SZ},
      {R"(a\b\c)", "Orvanta Studio", binary({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), REG_BINARY},
      {"bytes", "with zeros and high bytes", binary({0, 0xFF, 0, 0x80, 0x7F, 0}), REG_BINARY},
      {"bytes", "empty", binary({}), REG_BINARY},
      // Exactly what the caller gave, even a REG_SZ without its terminator.
      {"bytes", "unterminated", RegistryValue{RegistryValue::Type::string, {'A', 0}}, REG_SZ},
      {"bytes", "large", binary(large), REG_BINARY},
  };
  for (const auto& c : cases) {
    // An empty key means the test's own key, and "bytes" becomes base\bytes. The first case thus
    // makes `base`, which the writes with Create::never after the loop rely on.
    const std::string key = c.key.empty() ? base : base + "\\" + c.key;
    ASSERT_TRUE(registry.set_value(user, key, c.name, c.value, Registry::Create::key_if_missing))
        << c.name;
    auto read = registry.get_value(user, key, c.name);
    ASSERT_TRUE(read) << c.name << ": " << read.error().message;
    EXPECT_EQ(*read, c.value) << c.name;
    // Reading past the adapter catches a mistake that its write and read make alike and that would
    // cancel out in the comparison above.
    const auto raw = raw_read(HKEY_CURRENT_USER, key, c.name);
    ASSERT_TRUE(raw) << c.name;
    EXPECT_EQ(raw->type, c.raw_type) << c.name;
    EXPECT_EQ(raw->data, c.value.data) << c.name;
  }
  // Written again, a value is replaced, type and all.
  ASSERT_TRUE(registry.set_value(user, base, "", binary({1}), Registry::Create::never));
  // The first case left a REG_SZ under this empty name, so the answer shows that the old type went
  // along with the old bytes.
  EXPECT_EQ(registry.get_value(user, base, ""), binary({1}));
  // Windows reads our REG_SZ bytes back as the text we meant.
  ASSERT_TRUE(registry.set_value(user, base, "text",
                                 registry_string(u"\u0644\u0627\u062D\u0642\u0627\u064B"),
                                 Registry::Create::never));
  EXPECT_EQ(raw_string(HKEY_CURRENT_USER, base, "text"), L"\u0644\u0627\u062D\u0642\u0627\u064B");
}

TEST_F(Win32RegistryTest, MissingKeysAndValuesAreNotFound) {
  const std::string missing_key = base + R"(\missing)";
  // Makes `base` exist, so that "absent" below fails for want of the value and not of the key.
  ASSERT_TRUE(registry.set_value(user, base, "present", registry_string(u"x"),
                                 Registry::Create::key_if_missing));

  // Generic because reads and writes answer with different result types. An unexpected success
  // becomes the word "success", which then shows up in the failed comparison.
  const auto code = [](const auto& result) {
    return result ? std::string("success") : result.error().code;
  };
  // "present" does exist under `base`, so here it can only be the key that is missing.
  EXPECT_EQ(code(registry.get_value(user, missing_key, "present")), registry_not_found);
  EXPECT_EQ(code(registry.get_value(user, base, "absent")), registry_not_found);
  EXPECT_EQ(code(registry.delete_value(user, missing_key, "present")), registry_not_found);
  EXPECT_EQ(code(registry.delete_value(user, base, "absent")), registry_not_found);
  // Create::never neither writes nor makes the key.
  EXPECT_EQ(code(registry.set_value(user, missing_key, "v", registry_string(u"x"),
                                    Registry::Create::never)),
            registry_not_found);
  // Asked of the system directly, since a key made without a value would also be
  // "registry_not_found" through the port.
  EXPECT_FALSE(raw_key_exists(HKEY_CURRENT_USER, missing_key));

  ASSERT_TRUE(registry.delete_value(user, base, "present"));
  EXPECT_FALSE(raw_read(HKEY_CURRENT_USER, base, "present"));
  EXPECT_EQ(code(registry.get_value(user, base, "present")), registry_not_found);
  EXPECT_EQ(code(registry.delete_value(user, base, "present")), registry_not_found);
}

TEST_F(Win32RegistryTest, ValuesTheCoreCannotHoldAreErrorsNotGuesses) {
  // A type the port has no word for is an error of its own, not "missing" and not bytes of
  // another type.
  ASSERT_TRUE(
      registry.set_value(user, base, "x", registry_string(u"x"), Registry::Create::key_if_missing));
  const DWORD number = 1;
  // Written with the plain API, because the port offers no type for a REG_DWORD.
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, to_wide(base).c_str(), L"number", REG_DWORD, &number,
                            sizeof number),
            ERROR_SUCCESS);
  auto read = registry.get_value(user, base, "number");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().code, "unsupported-type");

  // A NUL would cut the name short and reach another value.
  auto set = registry.set_value(user, base, std::string("x\0y", 3), registry_string(u"other"),
                                Registry::Create::never);
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().code, "invalid-name");
  // "x" still holds its first text: the refused write did not land on the name as cut at the NUL.
  EXPECT_EQ(registry.get_value(user, base, "x"), registry_string(u"x"));
  // The length 10 is 8 letters, the NUL and the "x"; without it the string would end at "Software"
  // and name a real key.
  EXPECT_EQ(registry.delete_value(user, std::string("Software\0x", 10), "x").error().code,
            "invalid-name");
}

// Windows' answer to a standard user who writes to the machine hive; reads pass.
class StandardUserRegistry final : public Registry {
 public:
  explicit StandardUserRegistry(Registry& system) : system_(system) {}
  Status set_value(RegistryHive hive, std::string_view key, std::string_view name,
                   const RegistryValue& value, Create create) override {
    // Refused before the system is asked, so the outcome is the same under wine, where the write
    // would succeed. Callers get the port's own access-denied code.
    if (hive == machine) return fail(std::string(registry_access_denied), "standard user");
    return system_.set_value(hive, key, name, value, create);
  }
  Result<RegistryValue> get_value(RegistryHive hive, std::string_view key,
                                  std::string_view name) override {
    return system_.get_value(hive, key, name);
  }
  Status delete_value(RegistryHive hive, std::string_view key, std::string_view name) override {
    if (hive == machine) return fail(std::string(registry_access_denied), "standard user");
    return system_.delete_value(hive, key, name);
  }

 private:
  // Borrowed, not owned: the wrapped registry has to outlive this one.
  Registry& system_;
};

// Deletes a value when the test ends.
struct ValueRemovedAtEnd {
  HKEY root;
  std::string key, name;
  // Removes the one value and leaves the key, because the run key is shared with other programs'
  // entries and RemovedAtEnd would take those too.
  ~ValueRemovedAtEnd() { RegDeleteKeyValueW(root, to_wide(key).c_str(), to_wide(name).c_str()); }
};

// Walks one entry through off, on, disabled from outside and removed, with the machine hive
// refusing writes, so that enable() has to settle for the user's hive.
TEST(Win32RegistryEndToEnd, StartAtLoginForAStandardUser) {
  const std::string entry = "Orvanta Studio test " + own_suffix();
  const std::string program =
      "C:\\Program Files\\\xD8\xA3\xD9\x88\xD8\xB1\xD9\x81\xD8\xA7\\orvanta-studio.exe";
  // The same path as `program`, there in UTF-8 and here in UTF-16: the bytes D8 A3 are U+0623. The
  // program is quoted because its path has spaces, and the argument follows outside the quotes.
  const std::wstring expected_run =
      L"\"C:\\Program Files\\\u0623\u0648\u0631\u0641\u0627\\orvanta-studio.exe\" --hidden";
  // The machine hive is listed as well, in case a write gets there after all.
  ValueRemovedAtEnd run_cleanup[] = {
      {HKEY_CURRENT_USER, std::string(names::run_key), entry},
      {HKEY_LOCAL_MACHINE, std::string(names::run_key), entry},
      {HKEY_CURRENT_USER, std::string(names::startup_approved_key), entry}};
  // Explorer keeps the StartupApproved key; wine has none until we make it.
  std::optional<RemovedAtEnd> approved_key;
  // The key is removed at the end only if it was missing at the start; otherwise the user's own
  // settings for other programs would go with it.
  if (!raw_key_exists(HKEY_CURRENT_USER, std::string(names::startup_approved_key))) {
    approved_key.emplace(HKEY_CURRENT_USER, std::string(names::startup_approved_key));
  }

  Win32Registry system;
  StandardUserRegistry registry(system);
  RegistryAutostart autostart(registry, entry, program, {"--hidden"});
  EXPECT_EQ(autostart.is_enabled(), false);

  // The user had disabled the entry in the Task Manager; switching on allows it again.
  const std::vector<std::uint8_t> disabled{3,    0,    0,    0,    0x2A, 0x9F,
                                           0x11, 0x5B, 0x7C, 0x43, 0xD9, 0x01};
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, to_wide(names::startup_approved_key).c_str(),
                            to_wide(entry).c_str(), REG_BINARY, disabled.data(),
                            static_cast<DWORD>(disabled.size())),
            ERROR_SUCCESS);
  ASSERT_TRUE(autostart.enable());
  EXPECT_EQ(raw_string(HKEY_CURRENT_USER, std::string(names::run_key), entry), expected_run);
  EXPECT_FALSE(raw_read(HKEY_LOCAL_MACHINE, std::string(names::run_key), entry));
  const auto approved =
      raw_read(HKEY_CURRENT_USER, std::string(names::startup_approved_key), entry);
  ASSERT_TRUE(approved);
  EXPECT_EQ(approved->type, static_cast<DWORD>(REG_BINARY));
  // enable() replaced the disabling bytes instead of leaving them beside the new run entry.
  EXPECT_EQ(approved->data, (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(autostart.is_enabled(), true);

  // The run entry stays in place this time, so the false that follows shows that is_enabled()
  // weighs the approval value too and not just the entry.
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, to_wide(names::startup_approved_key).c_str(),
                            to_wide(entry).c_str(), REG_BINARY, disabled.data(),
                            static_cast<DWORD>(disabled.size())),
            ERROR_SUCCESS);
  EXPECT_EQ(autostart.is_enabled(), false);

  ASSERT_TRUE(autostart.disable());
  EXPECT_FALSE(raw_read(HKEY_CURRENT_USER, std::string(names::run_key), entry));
  EXPECT_EQ(autostart.is_enabled(), false);
  EXPECT_TRUE(autostart.disable());  // already off
}

TEST(Win32RegistryEndToEnd, StartAtLoginWhereTheMachineHiveTakesIt) {
  // Wine lets every process write the machine hive, as Windows lets an elevated one.
  const std::string entry = "Orvanta Studio machine test " + own_suffix();
  ValueRemovedAtEnd cleanup[] = {{HKEY_LOCAL_MACHINE, std::string(names::run_key), entry},
                                 {HKEY_CURRENT_USER, std::string(names::run_key), entry}};
  // Used without the refusing wrapper, so the write to the machine hive succeeds and enable()
  // stays there.
  Win32Registry registry;
  RegistryAutostart autostart(registry, entry, R"(C:\Apps\orvanta.exe)", {"--hidden"});
  ASSERT_TRUE(autostart.enable());
  EXPECT_EQ(raw_string(HKEY_LOCAL_MACHINE, std::string(names::run_key), entry),
            LR"("C:\Apps\orvanta.exe" --hidden)");
  // Windows starts the entries of both hives, so a second one here would start the program twice.
  EXPECT_FALSE(raw_read(HKEY_CURRENT_USER, std::string(names::run_key), entry));
  EXPECT_EQ(autostart.is_enabled(), true);
  ASSERT_TRUE(autostart.disable());
  EXPECT_FALSE(raw_read(HKEY_LOCAL_MACHINE, std::string(names::run_key), entry));
  EXPECT_EQ(autostart.is_enabled(), false);
}

TEST(Win32RegistryEndToEnd, SchemeRegistrationFollowsTheProgram) {
  const std::string scheme = "orvanta-test-" + own_suffix();
  const std::string key = R"(Software\Classes\)" + scheme;
  RemovedAtEnd cleanup{HKEY_CURRENT_USER, key};
  Win32Registry registry;

  // The first registration is there only to be overwritten: the second, from another folder, must
  // leave no trace of the old path.
  ASSERT_TRUE(RegistrySchemeRegistry(registry, "art.velkaro.studio",
                                     R"(\\?\C:\Old Place\orvanta-studio.exe)")
                  .register_scheme(scheme));
  ASSERT_TRUE(RegistrySchemeRegistry(registry, "art.velkaro.studio",
                                     R"(\\?\D:\New Place\orvanta-studio.exe)")
                  .register_scheme(scheme));
  const std::tuple<std::string, std::string, std::wstring> expected[] = {
      {key, "", L"URL:art.velkaro.studio protocol"},
      {key, "URL Protocol", L""},
      {key + R"(\DefaultIcon)", "", LR"(D:\New Place\orvanta-studio.exe,0)"},
      {key + R"(\shell\open\command)", "", LR"("D:\New Place\orvanta-studio.exe" "%1")"},
  };
  for (const auto& [path, name, text] : expected) {
    EXPECT_EQ(raw_string(HKEY_CURRENT_USER, path, name), text) << path << " " << name;
    // raw_string cannot tell whether a terminator was stored, so type and length are checked on
    // the stored bytes.
    const auto raw = raw_read(HKEY_CURRENT_USER, path, name);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, static_cast<DWORD>(REG_SZ));
    // Two bytes for each UTF-16 unit and two for the NUL: the empty "URL Protocol" takes 2 bytes,
    // the 33 characters of the icon text take 68.
    EXPECT_EQ(raw->data.size(), 2 * text.size() + 2) << "one terminating NUL";
  }
}

}  // namespace
}  // namespace orvanta::windows_shell
