// A stand-in for the update installer while this build has no Win32 adapter for it: every call
// answers an error, which the core drops like any other failure of an installation (the update
// is offered again at the next check). Replace it with the adapter as soon as that exists.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/installer.h"

namespace orvanta::windows_shell {

class UnavailableInstaller final : public Installer {
 public:
  Status install(std::span<const std::uint8_t>, const std::vector<std::string>&) override {
    return fail("unavailable", "this build has no installer adapter");
  }
};

}  // namespace orvanta::windows_shell
