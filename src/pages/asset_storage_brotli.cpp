// Assets stored brotli-compressed (quality 11, by the build).
#include "pages/asset_storage.h"

#include <brotli/decode.h>

namespace orvanta::pages {

// Decompresses in steps of up to 16 KiB, since the unpacked size is not known beforehand. All the
// input is offered at once, so a decoder asking for more has met a cut-off stream; that ends the
// loop and counts as failure.
std::vector<std::uint8_t> unpack_asset(std::span<const unsigned char> stored) {
  std::vector<std::uint8_t> out;
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return out;
  size_t avail_in = stored.size();
  const uint8_t* next_in = stored.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  std::uint8_t buffer[16384];
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    size_t avail_out = sizeof buffer;
    uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // The decoder has moved next_out past what it wrote, so only those bytes are appended, not the
    // whole buffer.
    out.insert(out.end(), buffer, next_out);
  }
  if (result != BROTLI_DECODER_RESULT_SUCCESS) out.clear();
  BrotliDecoderDestroyInstance(state);
  return out;
}

}  // namespace orvanta::pages
