#include "instance/instance_names.h"

namespace orvanta {

InstanceNames instance_names(std::string_view identifier) {
  const std::string id(identifier);
  return {id + "-sim", id + "-sic", id + "-siw"};
}

}  // namespace orvanta
