// The registry port on the Win32 registry API. Keys and names arrive as UTF-8 and reach the
// system as UTF-16; value data are stored and read back exactly as given, byte for byte (a
// REG_SZ keeps whatever terminator the caller put in its bytes). Every call opens the key it
// needs with the narrowest access that does the job and closes it before returning.
//
// Errors: ERROR_ACCESS_DENIED becomes "access-denied" and a missing key or value "not-found",
// the codes the port defines; a value of a type other than REG_SZ or REG_BINARY is
// "unsupported-type", a key or name holding a NUL (which the system would cut short, so the
// call would touch another key or value) is "invalid-name", and any other failure "registry".
#pragma once

#include "ports/registry.h"

namespace orvanta::windows_shell {

class Win32Registry final : public Registry {
 public:
  Status set_value(RegistryHive hive, std::string_view key, std::string_view name,
                   const RegistryValue& value, Create create) override;
  Result<RegistryValue> get_value(RegistryHive hive, std::string_view key,
                                  std::string_view name) override;
  Status delete_value(RegistryHive hive, std::string_view key, std::string_view name) override;
};

}  // namespace orvanta::windows_shell
