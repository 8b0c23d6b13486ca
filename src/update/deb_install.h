// How a verified .deb update is installed on Linux: through the desktop's privilege prompt
// (pkexec) and apt-get, after the application has ended, and then the application is started
// again with its own arguments. Why this way and not another is in docs/updates.md.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::update {

// The package file's name ends so, or apt-get would take the path for a package name.
inline constexpr std::string_view deb_suffix = ".deb";

// The argument vector of the helper that does it: /bin/sh with a fixed script, every value
// passed as a positional argument (never written into the script), so no path or argument can
// change what runs. The helper
//   1. waits for end of file on its standard input: the caller gives it the read end of a pipe
//      whose write end the application holds until it exits;
//   2. runs `pkexec /usr/bin/apt-get install --yes --no-remove PACKAGE` (apt-get, not dpkg -i,
//      so new dependencies come along; --no-remove, so the update never removes anything);
//   3. deletes PACKAGE and the folder it is alone in, whatever the outcome;
//   4. replaces itself with `program` and `restart_args`: the updated application, or the old
//      one when the user dismissed the prompt or the installation failed.
std::vector<std::string> deb_install_command(const std::filesystem::path& pkexec,
                                             const std::filesystem::path& package,
                                             const std::filesystem::path& program,
                                             const std::vector<std::string>& restart_args);

}  // namespace orvanta::update
