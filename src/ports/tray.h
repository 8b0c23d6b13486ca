// The notification-area icon and its menu.
#pragma once

#include <string>
#include <vector>

#include "ports/error.h"
#include "ports/image.h"

namespace orvanta {

struct TrayMenuItem {
  enum class Kind { plain, check, separator };
  Kind kind = Kind::plain;
  std::string id;
  std::string label;
  bool checked = false;
};

struct TraySpec {
  std::string id;
  std::string tooltip;
  std::vector<TrayMenuItem> menu;
  const RgbaImage* image = nullptr;  // copied by the adapter
};

class Tray {
 public:
  virtual ~Tray() = default;
  virtual Status set_icon(const RgbaImage& image) = 0;
  virtual Status set_tooltip(const std::string& text) = 0;
  virtual Status set_checked(const std::string& item_id, bool checked) = 0;
  // Whether the desktop shows the icon somewhere (a tray or panel host runs). Without one the
  // icon and its menu cannot be reached.
  virtual bool has_host() = 0;
};

}  // namespace orvanta
