/*
 * Serves the embedded assets by path, unpacking each on first request into a static slot that
 * later requests share. The page script takes a shorter way and is viewed directly in its embedded
 * form.
 */
#include "pages/assets.h"

#include "pages/asset_storage.h"

#include <mutex>
#include <vector>

namespace orvanta::embedded {
std::span<const unsigned char> loader_index_html();
std::span<const unsigned char> loader_logo_png();
std::span<const unsigned char> page_script_js();
}  // namespace orvanta::embedded

namespace orvanta::pages {
namespace {

struct Unpacked {
  std::once_flag once;
  std::vector<std::uint8_t> bytes;
};

// Each slot must stay tied to one asset, because the source is ignored once the slot is filled.
// The returned span points into the slot's vector, which therefore must not change afterwards.
std::span<const std::uint8_t> cached(Unpacked& slot, std::span<const unsigned char> source) {
  std::call_once(slot.once, [&] { slot.bytes = unpack_asset(source); });
  return slot.bytes;
}

}  // namespace

std::optional<Asset> asset(std::string_view path) {
  static Unpacked index, logo;
  if (path == "/index.html") {
    return Asset{"text/html; charset=utf-8", cached(index, embedded::loader_index_html())};
  }
  if (path == "/logo.png") return Asset{"image/png", cached(logo, embedded::loader_logo_png())};
  return std::nullopt;
}

std::string_view page_script() {
  auto bytes = embedded::page_script_js();
  // The script is not passed through unpack_asset, so it has to be embedded uncompressed in every
  // build.
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace orvanta::pages
