// Registers our URL scheme with the desktop: a .desktop file naming the running program as the
// handler, made the user's default for x-scheme-handler/<scheme>.
#pragma once

#include <string>

#include "platform/scheme_registry.h"

namespace orvanta::linux_shell {

class XdgSchemeRegistry final : public SchemeRegistry {
 public:
  explicit XdgSchemeRegistry(std::string identifier) : identifier_(std::move(identifier)) {}
  Status register_scheme(const std::string& scheme) override;

 private:
  std::string identifier_;
};

}  // namespace orvanta::linux_shell
