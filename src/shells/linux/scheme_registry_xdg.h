// Registers our URL scheme with the desktop: a desktop entry in the user's applications folder
// naming the running program as the handler (rewritten whenever it differs, so a moved
// program is registered again at its next start), made the user's default for
// x-scheme-handler/<scheme> in mimeapps.list.
#pragma once

#include <string>

#include "ports/scheme_registry.h"

namespace orvanta::linux_shell {

class XdgSchemeRegistry final : public SchemeRegistry {
 public:
  // `identifier` names the entry and is its icon and window class (see SchemeHandler).
  XdgSchemeRegistry(std::string identifier, std::string product_name)
      : identifier_(std::move(identifier)), product_name_(std::move(product_name)) {}
  Status register_scheme(const std::string& scheme) override;

 private:
  std::string identifier_;
  std::string product_name_;
};

}  // namespace orvanta::linux_shell
