/*
 * Builds the command line of a shell helper that outlasts the application. The order of the values
 * after the script must match the order in which its first line reads them.
 */
#include "update/deb_install.h"

namespace orvanta::update {
namespace {

constexpr std::string_view script = R"sh(pkexec=$1 package=$2 program=$3
shift 3
cat >/dev/null
exec </dev/null
"$pkexec" /usr/bin/apt-get install --yes --no-remove "$package"
rm -f -- "$package"
rmdir -- "${package%/*}"
exec "$program" "$@"
)sh";

}  // namespace

std::vector<std::string> deb_install_command(const std::filesystem::path& pkexec,
                                             const std::filesystem::path& package,
                                             const std::filesystem::path& program,
                                             const std::vector<std::string>& restart_args) {
  // "orvanta-update" is the script's $0: the name the helper shows in process lists.
  std::vector<std::string> argv{"/bin/sh",           "-c",
                                std::string(script), "orvanta-update",
                                pkexec.string(),     package.string(),
                                program.string()};
  argv.insert(argv.end(), restart_args.begin(), restart_args.end());
  return argv;
}

}  // namespace orvanta::update
