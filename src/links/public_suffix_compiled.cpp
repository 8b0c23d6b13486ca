// The builds without libpsl (Windows) carry the list compiled in.
#include "links/public_suffix.h"
#include "links/public_suffix_rules.h"

namespace orvanta {

bool is_icann_public_suffix(std::string_view name) {
  return is_public_suffix(icann_suffix_rules(), name);
}

}  // namespace orvanta
