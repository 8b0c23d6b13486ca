/*
 * Derives the lock, endpoint and title names by adding a fixed suffix to one identifier, so two
 * starts with the same identifier arrive at the same names.
 */
#include "instance/instance_names.h"

#include "base/names.h"

namespace orvanta {

InstanceNames instance_names(std::string_view identifier) {
  const std::string id(identifier);
  return {id + std::string(names::instance_lock_suffix),
          id + std::string(names::instance_endpoint_suffix),
          id + std::string(names::instance_title_suffix)};
}

}  // namespace orvanta
