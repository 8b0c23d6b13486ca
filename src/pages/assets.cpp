#include "pages/assets.h"

#include <brotli/decode.h>

#include <mutex>
#include <vector>

namespace orvanta::embedded {
std::span<const unsigned char> loader_index_html();
std::span<const unsigned char> loader_logo_png();
std::span<const unsigned char> page_script_js();
}  // namespace orvanta::embedded

namespace orvanta::pages {
namespace {

struct Decompressed {
  std::once_flag once;
  std::vector<std::uint8_t> bytes;
};

// The assets are ours and were compressed by the build; a failure here means a broken build,
// and then the asset is served empty rather than half.
void decompress(std::span<const unsigned char> in, std::vector<std::uint8_t>& out) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return;
  size_t avail_in = in.size();
  const uint8_t* next_in = in.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  std::uint8_t buffer[16384];
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    size_t avail_out = sizeof buffer;
    uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.insert(out.end(), buffer, next_out);
  }
  if (result != BROTLI_DECODER_RESULT_SUCCESS) out.clear();
  BrotliDecoderDestroyInstance(state);
}

std::span<const std::uint8_t> cached(Decompressed& slot, std::span<const unsigned char> source) {
  std::call_once(slot.once, [&] { decompress(source, slot.bytes); });
  return slot.bytes;
}

}  // namespace

std::optional<Asset> asset(std::string_view path) {
  static Decompressed index, logo;
  if (path == "/index.html") {
    return Asset{"text/html; charset=utf-8", cached(index, embedded::loader_index_html())};
  }
  if (path == "/logo.png") return Asset{"image/png", cached(logo, embedded::loader_logo_png())};
  return std::nullopt;
}

std::string_view page_script() {
  auto bytes = embedded::page_script_js();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace orvanta::pages
