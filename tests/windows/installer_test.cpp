// The update installer against the system shell. A small program that records its command
// line stands in for the installer: as an NSIS package (it is a PE file) and as msiexec in a
// Windows folder of the test's own. The packages are files made as the update task makes them;
// a failure leaves the file its owner's, and nothing else behind.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shells/windows/installer_shell.h"
#include "shells/windows/wide_text.h"
#include "update/package_file.h"
#include "win32_test_support.h"

namespace orvanta::windows_shell {
namespace {

namespace fs = std::filesystem;
using testing::pump_until;

std::vector<std::uint8_t> file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::wstring> split_command_line(const std::wstring& line) {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> args(argv, argv + count);
  LocalFree(argv);
  return args;
}

std::vector<fs::path> entries(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) found.push_back(entry.path());
  return found;
}

update::PackageFile package_file(const fs::path& root, std::span<const std::uint8_t> bytes) {
  auto file = update::PackageFile::create(root);
  EXPECT_TRUE(file && file->write(bytes) && file->finish());
  return std::move(*file);
}

struct Record {
  std::wstring command_line;
  fs::path program;
  fs::path working_dir;
};

class ShellInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(packages);
    SetEnvironmentVariableW(L"ORVANTA_RECORD_TO", record_file.c_str());
  }
  void TearDown() override {
    // The recorder may still be ending, and a running program's file cannot be removed.
    EXPECT_TRUE(pump_until([&] {
      std::error_code error;
      fs::remove_all(root, error);
      return !error;
    }));
  }

  // Waits for the stand-in to write what it was started with.
  std::optional<Record> await_record() {
    if (!pump_until([&] { return fs::exists(record_file); })) return std::nullopt;
    const auto bytes = file_bytes(record_file);
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
    const auto first = text.find(L'\n'), second = text.find(L'\n', first + 1);
    fs::remove(record_file);
    return Record{text.substr(0, first), text.substr(first + 1, second - first - 1),
                  text.substr(second + 1)};
  }

  const fs::path root = fs::temp_directory_path() /
                        ("orvanta-installer-test-" + std::to_string(GetCurrentProcessId()));
  const fs::path packages = root / "temp";
  const fs::path record_file = root / "record";
  const std::vector<std::uint8_t> recorder = file_bytes(ORVANTA_RECORDER);
};

TEST_F(ShellInstallerTest, AnNsisInstallerStartsWithTheRestartArguments) {
  ASSERT_GT(recorder.size(), 1000u);
  ShellInstaller installer(packages, root / "windows");
  const struct {
    std::vector<std::string> args;
    std::wstring parameters;  // exactly what follows the program on its command line
  } cases[] = {
      {{}, L"/P /UPDATE /R /ARGS"},
      {{"--hidden"}, L"/P /UPDATE /R /ARGS \"--hidden\""},
      {{R"(C:\My Files\)", R"(say "hi")", "", "/S", "\xD8\xA3\xD9\x88\xD8\xB1\xD9\x81\xD8\xA7"},
       L"/P /UPDATE /R /ARGS \"C:\\My Files\\\\\" \"say \\\"hi\\\"\" \"\" \"/S\" \"\u0623\u0648\u0631\u0641\u0627\""},
  };
  std::set<fs::path> folders;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto file = package_file(packages, recorder);
    ASSERT_TRUE(installer.install(file.path(), c.args));
    file.hand_over();
    const auto record = await_record();
    ASSERT_TRUE(record);
    ASSERT_GT(record->command_line.size(), c.parameters.size());
    EXPECT_EQ(record->command_line.substr(record->command_line.size() - c.parameters.size() - 1),
              L" " + c.parameters);
    // What the restarted application gets back after "/ARGS": each argument whole.
    const auto argv = split_command_line(record->command_line);
    ASSERT_EQ(argv.size(), 5 + c.args.size());
    EXPECT_EQ(fs::path(argv[0]), record->program);
    EXPECT_EQ(std::vector<std::wstring>(argv.begin() + 1, argv.begin() + 5),
              (std::vector<std::wstring>{L"/P", L"/UPDATE", L"/R", L"/ARGS"}));
    for (std::size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(argv[5 + i], to_wide(c.args[i]));

    // The package ran from its own folder below the package folder, as an .exe, byte for
    // byte, and in that folder.
    EXPECT_EQ(record->program.extension(), L".exe");
    EXPECT_EQ(record->program.parent_path().parent_path(), packages);
    EXPECT_EQ(file_bytes(record->program), recorder);
    EXPECT_EQ(record->working_dir, record->program.parent_path());
    folders.insert(record->program.parent_path());
  }
  EXPECT_EQ(folders.size(), std::size(cases));
}

TEST_F(ShellInstallerTest, AnMsiPackageGoesToMsiexec) {
  // The Windows folder's msiexec is the stand-in.
  const fs::path windows = root / "windows";
  fs::create_directories(windows / "System32");
  fs::copy_file(ORVANTA_RECORDER, windows / "System32" / "msiexec.exe");
  std::vector<std::uint8_t> package{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  package.resize(4096, 0x5A);

  ShellInstaller installer(packages, windows);
  auto file = package_file(packages, package);
  ASSERT_TRUE(installer.install(file.path(), {"--hidden", "a b"}));
  file.hand_over();
  const auto record = await_record();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->program, windows / "System32" / "msiexec.exe");

  const auto written = entries(packages);
  ASSERT_EQ(written.size(), 2u);  // the new folder and the package in it
  const fs::path msi = fs::is_directory(written[0]) ? written[1] : written[0];
  EXPECT_EQ(msi.extension(), L".msi");
  EXPECT_EQ(file_bytes(msi), package);
  const std::wstring parameters = L"/i \"" + msi.wstring() +
                                  L"\" /passive /promptrestart AUTOLAUNCHAPP=True "
                                  L"LAUNCHAPPARGS=\"\"\"--hidden\"\" \"\"a b\"\"\"";
  EXPECT_EQ(record->command_line.substr(record->command_line.size() - parameters.size()),
            parameters);
  EXPECT_EQ(record->working_dir, msi.parent_path());
}

TEST_F(ShellInstallerTest, AFailureLeavesThePackageItsOwners) {
  std::vector<std::uint8_t> not_a_program{'M', 'Z'};
  not_a_program.resize(512, 0);
  std::vector<std::uint8_t> msi{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0};
  const struct {
    const char* name;
    std::vector<std::uint8_t> package;
  } cases[] = {
      {"neither kind", {'P', 'K', 3, 4, 0, 0}},
      {"empty", {}},
      {"not a program", not_a_program},
      {"no msiexec", msi},  // the test's Windows folder has none
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShellInstaller installer(packages, root / "windows");
    {
      auto file = package_file(packages, c.package);
      auto installed = installer.install(file.path(), {"--hidden"});
      ASSERT_FALSE(installed);
      EXPECT_EQ(installed.error().code, "installer") << installed.error().message;
      EXPECT_TRUE(fs::exists(file.path()));  // under the name its owner knows
    }
    EXPECT_TRUE(entries(packages).empty());
  }
}

}  // namespace
}  // namespace orvanta::windows_shell
