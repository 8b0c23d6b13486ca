// A top-level window of the shell with its one web view. Everything runs on the loop thread.
#pragma once

#include <string>
#include <string_view>

#include "ports/error.h"
#include "ports/image.h"
#include "ports/window_placement.h"

namespace orvanta {

class Window {
 public:
  virtual ~Window() = default;
  virtual std::string_view label() const = 0;

  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status focus() = 0;
  virtual Status unminimise() = 0;
  virtual Result<bool> is_focused() = 0;
  virtual Result<bool> is_visible() = 0;

  // Informational attention request (urgency hint / taskbar flash).
  virtual Status request_attention() = 0;
  // The task-bar badge: Windows shows `overlay` (nullptr removes it); Linux docks show the count.
  virtual Status set_taskbar_badge(std::uint32_t count, const RgbaImage* overlay) = 0;

  // Asks the window's web view to load `url`; the navigation handler still decides.
  virtual Status navigate(const std::string& url) = 0;

  // Size, place and state, for the geometry kept across starts.
  virtual WindowPlacement& placement() = 0;
};

}  // namespace orvanta
