// Starting with the Windows session: the Run value that makes Windows start the program at
// logon, and Explorer's StartupApproved record of whether the user allowed it. The machine
// hive is tried first; where it refuses access (a standard user) the user hive takes the
// value. The registry is the only record of the state: every question reads it again.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ports/autostart.h"
#include "ports/registry.h"

namespace orvanta {

// What we write to StartupApproved when switching on: "allowed" (02, then eleven zero bytes).
inline constexpr std::array<std::uint8_t, 12> startup_approved_allowed{2, 0, 0, 0, 0, 0,
                                                                       0, 0, 0, 0, 0, 0};

// The Run value's text: the program path in double quotes, then each launch argument after a
// space, quoted by the Windows command-line rules where it needs it. A path that arrives
// already quoted loses those quotes first. Fails for an empty path, a path holding a quote or
// NUL, or an argument holding NUL.
Result<std::string> run_value_text(std::string_view program_path,
                                   const std::vector<std::string>& arguments);

// Explorer's reading of a StartupApproved value: disabled when any of its last 8 bytes is
// non-zero; a value shorter than 8 bytes disables nothing.
bool startup_approved_disables(std::span<const std::uint8_t> data);

class RegistryAutostart final : public Autostart {
 public:
  RegistryAutostart(Registry& registry, std::string entry_name, std::string program_path,
                    std::vector<std::string> arguments);

  Result<bool> is_enabled() override;
  Status enable() override;
  Status disable() override;

 private:
  Status enable_in(RegistryHive hive, const RegistryValue& run_value);
  Status disable_in(RegistryHive hive);
  Result<bool> run_value_present(RegistryHive hive);
  Result<bool> disabled_by_user(RegistryHive hive);

  Registry& registry_;
  std::string entry_name_;
  std::string program_path_;
  std::vector<std::string> arguments_;
};

}  // namespace orvanta
