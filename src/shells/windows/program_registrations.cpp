/*
 * Builds the autostart and URL scheme objects over a registry the caller supplies; the first is
 * keyed by the product name, the second by the identifier.
 */
#include "shells/windows/program_registrations.h"

#include "base/names.h"

namespace orvanta::windows_shell {

std::unique_ptr<RegistryAutostart> program_autostart(Registry& registry,
                                                     const std::string& program_path,
                                                     std::vector<std::string> arguments) {
  return std::make_unique<RegistryAutostart>(registry, std::string(names::product_name),
                                             program_path, std::move(arguments));
}

std::unique_ptr<RegistrySchemeRegistry> program_schemes(Registry& registry,
                                                        const std::string& program_path) {
  // Here the path goes through registration_path first, while program_autostart hands its path on
  // as given.
  return std::make_unique<RegistrySchemeRegistry>(registry, std::string(names::identifier),
                                                  registration_path(program_path));
}

}  // namespace orvanta::windows_shell
