// Registering our URL scheme for the current Windows user: four values under
// HKEY_CURRENT_USER\Software\Classes\<scheme>, rewritten at every start so that they always
// point at the executable that runs now.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ports/registry.h"
#include "ports/scheme_registry.h"

namespace orvanta {

// The executable path as the registration writes it. A path reported with the long-path
// prefix \\?\ before a drive path loses the prefix when Windows accepts the rest without it
// (260 characters in all at most, and components of at most 255 that Windows takes as they
// are, by the rules of base/file_name_rules.h); otherwise it stays as reported.
std::string registration_path(std::string_view reported);

struct RegistryWrite {
  std::string key;
  std::string name;  // "" for the key's default value
  RegistryValue value;
};

// The four values, in the order they are written.
std::vector<RegistryWrite> scheme_registration(std::string_view scheme, std::string_view identifier,
                                               std::string_view executable);

class RegistrySchemeRegistry final : public SchemeRegistry {
 public:
  RegistrySchemeRegistry(Registry& registry, std::string identifier, std::string executable)
      : registry_(registry),
        identifier_(std::move(identifier)),
        executable_(std::move(executable)) {}

  // Writes the values in order under HKEY_CURRENT_USER; stops at the first failure.
  Status register_scheme(const std::string& scheme) override;

 private:
  Registry& registry_;
  std::string identifier_;
  std::string executable_;  // empty when the shell could not determine it
};

}  // namespace orvanta
