// Assets stored as they are.
#include "pages/asset_storage.h"

namespace orvanta::pages {

std::vector<std::uint8_t> unpack_asset(std::span<const unsigned char> stored) {
  return {stored.begin(), stored.end()};
}

}  // namespace orvanta::pages
