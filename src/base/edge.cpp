#include "base/edge.h"

#include <string>

#include "base/log.h"

namespace orvanta {

void log_caught(std::string_view where, std::string_view what) noexcept {
  try {
    log_failure(edge_component, where, Error{"exception", std::string(what)});
  } catch (...) {
    // Out of memory for the line, or a sink that threw: the edge still holds.
  }
}

}  // namespace orvanta
