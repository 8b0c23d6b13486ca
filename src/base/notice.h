#pragma once

#include <optional>
#include <string>

namespace orvanta {

// A notice from a page: a heading and an optional text.
struct Notice {
  std::string title;
  std::optional<std::string> body;
};

}  // namespace orvanta
