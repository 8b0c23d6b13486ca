// The window shell as the core sees it: windows, the tray, the loop and exit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ports/error.h"
#include "ports/image.h"
#include "ports/tray.h"
#include "ports/window.h"

namespace orvanta {

// The channels of a 0xRRGGBBAA colour.
struct RgbaChannels {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
};
constexpr RgbaChannels rgba_channels(std::uint32_t rgba) {
  return {static_cast<std::uint8_t>(rgba >> 24), static_cast<std::uint8_t>(rgba >> 16),
          static_cast<std::uint8_t>(rgba >> 8), static_cast<std::uint8_t>(rgba)};
}

struct MainWindowSpec {
  std::string label;
  std::string title;
  std::uint32_t width = 0, height = 0;
  std::uint32_t min_width = 0, min_height = 0;
  std::uint32_t background_rgba = 0;  // 0xRRGGBBAA
  bool visible = true;
  std::string start_page;   // a path on the shell's local app origin, e.g. "index.html"
  std::string page_script;  // document-start script for top-level documents only
};

class WindowShell {
 public:
  virtual ~WindowShell() = default;
  virtual Window* find_window(std::string_view label) = 0;
  virtual Result<Window*> create_main_window(const MainWindowSpec& spec) = 0;
  virtual Result<Tray*> create_tray(const TraySpec& spec) = 0;
  virtual Tray* find_tray(std::string_view id) = 0;
  // The application's default window icon, or nullptr when it has none.
  virtual const RgbaImage* default_window_icon() = 0;
  // Ends the event loop; the process then exits with `code`.
  virtual void exit(int code) = 0;
  // Runs `task` on the loop thread. The only call that is safe from any thread.
  virtual void post(std::function<void()> task) = 0;
};

}  // namespace orvanta
