// The program's own entries in the Windows registry, made the same way wherever they are made:
// its start at logon (the Run value named for the product, with Explorer's StartupApproved
// record of it) and its URL scheme's key, both for the executable at `program_path`. The
// uninstaller removes exactly these, so the installer test makes them through here too.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "autostart/registry_autostart.h"
#include "ports/registry.h"
#include "signin/registry_schemes.h"

namespace orvanta::windows_shell {

// `arguments` go behind the program path of a start at logon.
std::unique_ptr<RegistryAutostart> program_autostart(Registry& registry,
                                                     const std::string& program_path,
                                                     std::vector<std::string> arguments);

std::unique_ptr<RegistrySchemeRegistry> program_schemes(Registry& registry,
                                                        const std::string& program_path);

}  // namespace orvanta::windows_shell
