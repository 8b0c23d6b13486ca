// The Linux update installer: the helper that waits for the application to end, installs
// through pkexec and starts the application again, run for real with stand-ins for pkexec and
// for the application, on a package file made as the update task makes it.
#include "shells/linux/installer_deb.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "support/fake_platform.h"
#include "support/stand_in_files.h"
#include "update/package_file.h"

namespace orvanta::linux_shell {
namespace {

namespace fs = std::filesystem;

using testing::read_file;
using testing::write_script;

std::vector<std::string> split_nul(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
    parts.push_back(text.substr(start, end - start));
  }
  return parts;
}

// Polls for a file that a child process writes last (renamed into place whole); the guard time
// only turns a hang into a failure.
bool await_file(const fs::path& path) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value)
      : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    ::setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() { ::setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

update::PackageFile package_file(const fs::path& root, std::span<const std::uint8_t> bytes) {
  auto file = update::PackageFile::create(root);
  EXPECT_TRUE(file && file->write(bytes) && file->finish());
  return std::move(*file);
}

TEST(DebInstaller, HelperWaitsThenInstallsThroughPkexecAndRestartsWithTheSameArguments) {
  testing::FakeFolders dir;
  const fs::path bin = dir.root / "bin", temp = dir.root / "tmp", out = dir.root / "out";
  fs::create_directories(bin);
  fs::create_directories(temp);
  fs::create_directories(out);
  // pkexec: keeps a copy of the package it was given (its last argument), then its arguments.
  write_script(bin / "pkexec", "for last; do :; done\ncp \"$last\" '" + (out / "package").string() +
                                   "'\nprintf '%s\\0' \"$@\" > '" + (out / "pkexec.tmp").string() +
                                   "'\nmv '" + (out / "pkexec.tmp").string() + "' '" +
                                   (out / "pkexec").string() + "'\n");
  // The application: records the arguments it was started with.
  write_script(bin / "app", "printf '%s\\0' \"$@\" > '" + (out / "app.tmp").string() + "'\nmv '" +
                                (out / "app.tmp").string() + "' '" + (out / "app").string() +
                                "'\n");
  const std::vector<std::string> args{"--hidden",          "two words",   "",
                                      "$(touch injected)", "line\nbreak", "*"};
  const auto package = bytes_of("!<arch>\ndebian-binary   verified package bytes");

  ScopedPath path(bin.string() + ":/usr/bin:/bin");
  std::optional<DebInstaller> installer;
  installer.emplace(temp, bin / "app");
  ASSERT_EQ(installer->package_folder(), temp);
  auto file = package_file(temp, package);
  ASSERT_TRUE(installer->install(file.path(), args));
  file.hand_over();
  ASSERT_EQ(std::distance(fs::directory_iterator(temp), fs::directory_iterator()), 1);
  // Nothing happens while the application still runs.
  EXPECT_FALSE(fs::exists(out / "pkexec"));

  installer.reset();  // as at the end of the process
  ASSERT_TRUE(await_file(out / "app"));
  const auto pkexec_args = split_nul(read_file(out / "pkexec"));
  ASSERT_EQ(pkexec_args.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(pkexec_args.begin(), pkexec_args.begin() + 4),
            (std::vector<std::string>{"/usr/bin/apt-get", "install", "--yes", "--no-remove"}));
  EXPECT_EQ(fs::path(pkexec_args[4]).parent_path().parent_path(), temp);
  EXPECT_TRUE(pkexec_args[4].ends_with(".deb"));
  EXPECT_EQ(read_file(out / "package"), std::string(package.begin(), package.end()));
  EXPECT_EQ(split_nul(read_file(out / "app")), args);
  EXPECT_TRUE(fs::is_empty(temp));  // the package and its folder are gone
  EXPECT_FALSE(fs::exists(fs::current_path() / "injected"));
}

TEST(DebInstaller, WithoutPkexecNothingStartsAndNothingIsLeft) {
  testing::FakeFolders dir;
  fs::create_directories(dir.root / "bin");
  ScopedPath path((dir.root / "bin").string());
  DebInstaller installer(dir.root / "updates", dir.root / "bin" / "app");
  auto file = package_file(dir.root / "updates", bytes_of("package"));
  auto started = installer.install(file.path(), {});
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message, "pkexec is not installed");
  EXPECT_TRUE(fs::exists(file.path()));  // still the caller's, under its own name
}

}  // namespace
}  // namespace orvanta::linux_shell
