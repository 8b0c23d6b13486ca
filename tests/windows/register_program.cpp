// Makes the program's own registry entries, its start at logon and its URL scheme, for the
// program at the given path, through the code the program itself registers with. The installer
// test runs it in the installed prefix (where the program cannot start without a WebView2
// runtime) and then checks that the uninstaller removes what the program wrote:
//   register-program.exe <program path>
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/names.h"
#include "shells/windows/program_registrations.h"
#include "shells/windows/registry_win32.h"
#include "shells/windows/wide_text.h"

int wmain(int argc, wchar_t** argv) {
  using namespace orvanta;
  if (argc != 2) {
    std::fputs("usage: register-program <program path>\n", stderr);
    return 2;
  }
  const std::string program = windows_shell::to_utf8(argv[1]);
  windows_shell::Win32Registry registry;
  if (auto enabled =
          windows_shell::program_autostart(registry, program, {std::string(names::hidden_flag)})
              ->enable();
      !enabled) {
    std::fprintf(stderr, "start at logon: %s\n", enabled.error().message.c_str());
    return 1;
  }
  if (auto registered = windows_shell::program_schemes(registry, program)
                            ->register_scheme(std::string(names::deep_link_scheme));
      !registered) {
    std::fprintf(stderr, "URL scheme: %s\n", registered.error().message.c_str());
    return 1;
  }
  return 0;
}
