// The unread-count badge: an anti-aliased red disc with the count written on it in a 3 x 5
// pixel font, drawn straight into an RGBA buffer. No font engine or image library is involved,
// so the pixels are the same on every platform and can be checked exactly.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace orvanta {

// Badge red, #ED4245, opaque.
inline constexpr std::uint8_t badge_red[4] = {237, 66, 69, 255};

// Draws the disc centred on (cx, cy) with `radius`, then `text` centred on it, into `rgba`
// (8-bit RGBA, straight alpha, rows top to bottom, `width` pixels per row). Only whole rows are
// touched; pixels of the text that fall outside the image are skipped. A `width` of 0 draws
// nothing.
void draw_badge(std::span<std::uint8_t> rgba, std::uint32_t width, float cx, float cy, float radius,
                std::string_view text);

// The text drawn for `count`: its digit up to 9, "9+" above.
std::string_view badge_text(std::uint32_t count);

}  // namespace orvanta
