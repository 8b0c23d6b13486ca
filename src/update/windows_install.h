// The command lines that install a verified update on Windows, for the Windows shell's
// installer: an NSIS installer run in passive mode, or an MSI package through msiexec. Each
// asks the installer to start the application again with its own arguments when done.
//
// Every argument is written by the Windows command-line rules (the ones CommandLineToArgvW and
// the C runtime read back), so an argument with spaces, quotes or trailing backslashes reaches
// the restarted application as exactly that one argument and cannot turn into installer
// switches. Joining the arguments as they come would let "C:\My Files\" or a stray quote spill
// into its neighbours.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/windows_command_line.h"

namespace orvanta::update {

enum class WindowsPackageKind { nsis, msi };

// An MSI package by its compound-file signature, an NSIS installer by its executable header.
std::optional<WindowsPackageKind> windows_package_kind(std::span<const std::uint8_t> package);

// The arguments quoted one by one, joined by spaces. Each is quoted even when it needs no
// quoting, so none can pass for a switch of the program that reads the line first (an NSIS
// installer looks for "/S" and "/D=" anywhere outside quotes).
std::string windows_argument_tail(const std::vector<std::string>& arguments);

// What ShellExecuteExW gets: the program to open and its parameters (UTF-8 here).
struct WindowsCommand {
  std::string file;
  std::string parameters;
  // The whole line for CreateProcessW: the quoted program, a space and the parameters.
  std::string command_line() const;
};

// The NSIS installer itself: "/P /UPDATE /R /ARGS" and then the application's arguments. The
// installer hands everything after "/ARGS " to the application it starts again.
WindowsCommand nsis_install_command(std::string_view installer,
                                    const std::vector<std::string>& app_args);

// msiexec from the System32 folder of `windows_dir`: "/i", the package, "/passive",
// "/promptrestart", "AUTOLAUNCHAPP=True" and LAUNCHAPPARGS holding the application's arguments.
// msiexec reads a property value between double quotes and takes "" as one quote.
WindowsCommand msi_install_command(std::string_view windows_dir, std::string_view package,
                                   const std::vector<std::string>& app_args);

}  // namespace orvanta::update
