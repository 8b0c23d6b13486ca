// Stand-ins for the registry, the dialogs and the installer where this build has no Win32
// adapter for them yet: every call answers an error, which the core drops like any other
// failure of these services (no start at login, no URL scheme, no restart question, no update
// installation). Replace each with its adapter as soon as that exists.
#pragma once

#include "platform/dialogs.h"
#include "platform/installer.h"
#include "platform/registry.h"

namespace orvanta::windows_shell {

class UnavailableRegistry final : public Registry {
 public:
  Status set_value(RegistryHive, std::string_view, std::string_view, const RegistryValue&, Create) override {
    return fail("unavailable", "this build has no registry adapter");
  }
  Result<RegistryValue> get_value(RegistryHive, std::string_view, std::string_view) override {
    return fail("unavailable", "this build has no registry adapter");
  }
  Status delete_value(RegistryHive, std::string_view, std::string_view) override {
    return fail("unavailable", "this build has no registry adapter");
  }
};

class UnavailableDialogs final : public Dialogs {
 public:
  Status ask(const Question&, std::function<void(bool)>) override {
    return fail("unavailable", "this build has no dialog adapter");
  }
};

class UnavailableInstaller final : public Installer {
 public:
  Status install(std::span<const std::uint8_t>, const std::vector<std::string>&) override {
    return fail("unavailable", "this build has no installer adapter");
  }
};

}  // namespace orvanta::windows_shell
