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
  // `wm_class`: the class the main window is given, named in the entry so desktops match them.
  XdgSchemeRegistry(std::string identifier, std::string product_name, std::string wm_class)
      : identifier_(std::move(identifier)),
        product_name_(std::move(product_name)),
        wm_class_(std::move(wm_class)) {}
  Status register_scheme(const std::string& scheme) override;

 private:
  std::string identifier_;
  std::string product_name_;
  std::string wm_class_;
};

}  // namespace orvanta::linux_shell
