// The Windows registry, as narrow as the core's registrations need it. Keys are paths below a
// hive ("Software\Classes\orvantastudio"), names are value names ("" is the key's unnamed
// default value); both are UTF-8 here and converted by the shell. Value data are the exact
// bytes stored, so the core decides every byte that reaches the registry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ports/error.h"

namespace orvanta {

enum class RegistryHive { local_machine, current_user };

struct RegistryValue {
  enum class Type { string, binary };  // REG_SZ, REG_BINARY
  Type type = Type::string;
  std::vector<std::uint8_t> data;
  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

// REG_SZ bytes: the UTF-16LE code units and the terminating NUL.
inline RegistryValue registry_string(std::u16string_view units) {
  RegistryValue value{RegistryValue::Type::string, {}};
  value.data.reserve(2 * units.size() + 2);
  for (char16_t unit : units) {
    value.data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    value.data.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  value.data.insert(value.data.end(), {0, 0});
  return value;
}

// Error codes every implementation uses; other failures carry their own code.
inline constexpr std::string_view registry_access_denied = "access-denied";  // ERROR_ACCESS_DENIED
inline constexpr std::string_view registry_not_found = "not-found";          // key or value missing

class Registry {
 public:
  enum class Create { key_if_missing, never };
  virtual ~Registry() = default;
  // Opens `key` with write access (creating it and its parents with key_if_missing, else
  // "not-found" when it does not exist), sets the value and closes the key.
  virtual Status set_value(RegistryHive hive, std::string_view key, std::string_view name,
                           const RegistryValue& value, Create create) = 0;
  // Opens `key` with read access and reads the value; "not-found" for a missing key or value.
  virtual Result<RegistryValue> get_value(RegistryHive hive, std::string_view key,
                                          std::string_view name) = 0;
  // Opens `key` with write access (never creating it) and deletes the value; "not-found" for a
  // missing key or value.
  virtual Status delete_value(RegistryHive hive, std::string_view key, std::string_view name) = 0;
};

}  // namespace orvanta
