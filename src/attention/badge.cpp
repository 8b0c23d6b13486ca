/*
 * Carries an unread count to the tray icon, its tooltip and the task-bar entry. A changed count is
 * stored first, then the tray and the task bar are updated independently, so a missing tray or
 * window skips only its own part. The drawn text stops at "9+", while the tooltip gives the full
 * number.
 */
#include "attention/badge.h"

#include <string_view>

#include "base/log.h"
#include "base/main_window.h"
#include "base/names.h"
#include "attention/badge_renderer.h"

namespace orvanta {
namespace {

constexpr std::string_view count_separator = " \u00B7 ";

// The tray disc touches the icon's right and bottom edges with a radius of 0.34 x its width.
constexpr float tray_radius_factor = 0.34f;
constexpr std::uint32_t overlay_size = 32;

}  // namespace

std::string badge_tooltip(std::uint32_t count) {
  if (count == 0) return std::string(names::product_name);
  return std::string(names::product_name) + std::string(count_separator) + std::to_string(count);
}

void Badge::set_badge(std::uint32_t count) {
  if (count == shown_) return;
  shown_ = count;
  update_tray(count);
  update_taskbar(count);
}

void Badge::update_tray(std::uint32_t count) {
  Tray* tray = window_shell_.find_tray(names::main_tray);
  if (!tray) return;
  if (const RgbaImage* icon = window_shell_.default_window_icon()) {
    // Drawn on a copy, so the window's own icon stays unmarked; at count 0 the plain copy replaces
    // the badged icon.
    RgbaImage image = *icon;
    if (count > 0) {
      // For a 32-pixel square icon r is 10.88 and the centre 21.12, so the disc ends at 32.
      const float r = tray_radius_factor * static_cast<float>(image.width);
      draw_badge(image.pixels, image.width, static_cast<float>(image.width) - r,
                 static_cast<float>(image.height) - r, r, badge_text(count));
    }
    logged("badge", "tray icon", tray->set_icon(image));
  }
  logged("badge", "tray tooltip", tray->set_tooltip(badge_tooltip(count)));
}

void Badge::update_taskbar(std::uint32_t count) {
  Window* window = window_shell_.find_window(names::main_window);
  if (!window) return;
  if (count == 0) {
    logged("badge", "clearing the taskbar badge", window->set_taskbar_badge(0, nullptr));
    return;
  }
  // Starts fully transparent, so only the disc and its text show.
  RgbaImage overlay{overlay_size, overlay_size,
                    std::vector<std::uint8_t>(4 * overlay_size * overlay_size, 0)};
  draw_badge(overlay.pixels, overlay.width, 16.0f, 16.0f, 16.0f, badge_text(count));
  logged("badge", "taskbar badge", window->set_taskbar_badge(count, &overlay));
}

}  // namespace orvanta
