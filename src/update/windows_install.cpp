/*
 * Tells an update package's kind from its leading bytes and builds the command that installs it.
 * Both builders return a program path apart from its parameters and pass the application's
 * arguments through the same quoting helper; the MSI one then escapes that text a second time, for
 * msiexec's property syntax.
 */
#include "update/windows_install.h"

#include <algorithm>
#include <array>

namespace orvanta::update {

std::optional<WindowsPackageKind> windows_package_kind(std::span<const std::uint8_t> package) {
  constexpr std::array<std::uint8_t, 8> compound_file{0xD0, 0xCF, 0x11, 0xE0,
                                                      0xA1, 0xB1, 0x1A, 0xE1};
  // The size test comes first because std::equal would read past the end of a shorter package.
  if (package.size() >= compound_file.size() &&
      std::equal(compound_file.begin(), compound_file.end(), package.begin())) {
    return WindowsPackageKind::msi;
  }
  if (package.size() >= 2 && package[0] == 'M' && package[1] == 'Z')
    return WindowsPackageKind::nsis;
  return std::nullopt;
}

std::string windows_argument_tail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const auto& argument : arguments) {
    // Even an empty argument adds its pair of quotes, so the tail is empty only before the first
    // one.
    if (!tail.empty()) tail.push_back(' ');
    tail += quote_windows_argument(argument, true);
  }
  return tail;
}

std::string WindowsCommand::command_line() const {
  // The program name is read by simpler rules (no escapes; a path holds no quotes), so quoting
  // it whole is enough.
  std::string line;
  line.append("\"").append(file).append("\"");
  if (!parameters.empty()) line.append(" ").append(parameters);
  return line;
}

WindowsCommand nsis_install_command(std::string_view installer,
                                    const std::vector<std::string>& app_args) {
  std::string parameters = "/P /UPDATE /R /ARGS";
  if (!app_args.empty()) parameters.append(" ").append(windows_argument_tail(app_args));
  return {std::string(installer), std::move(parameters)};
}

WindowsCommand msi_install_command(std::string_view windows_dir, std::string_view package,
                                   const std::vector<std::string>& app_args) {
  // Trailing separators go, so "C:\Windows\" gives "C:\Windows\System32\msiexec.exe" without a
  // doubled backslash.
  std::string dir(windows_dir);
  while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  std::string value;
  // Doubling comes after the quoting: the argument x becomes "x", then ""x"", and the parameter
  // reads LAUNCHAPPARGS="""x""".
  for (char c : windows_argument_tail(app_args)) {
    value.push_back(c);
    if (c == '"') value.push_back('"');
  }
  std::string parameters;
  parameters.append("/i ").append(quote_windows_argument(package, true));
  parameters.append(" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"")
      .append(value)
      .append("\"");
  return {dir.append("\\System32\\msiexec.exe"), std::move(parameters)};
}

}  // namespace orvanta::update
