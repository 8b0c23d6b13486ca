#include "base/zoom_steps.h"

#include <array>
#include <cmath>

namespace orvanta::zoom {
namespace {

constexpr std::array<double, 17> ladder = {0.25, 1.0 / 3, 0.5,  2.0 / 3, 0.75, 0.8, 0.9, 1.0, 1.1,
                                           1.25, 1.5,     1.75, 2.0,     2.5,  3.0, 4.0, 5.0};
// Levels read back from a web view are rounded; this near to a step counts as on it.
constexpr double tolerance = 0.005;

}  // namespace

double step_in(double current) {
  if (!std::isfinite(current)) return reset;
  for (double level : ladder) {
    if (level > current + tolerance) return level;
  }
  return ladder.back();
}

double step_out(double current) {
  if (!std::isfinite(current)) return reset;
  for (auto it = ladder.rbegin(); it != ladder.rend(); ++it) {
    if (*it < current - tolerance) return *it;
  }
  return ladder.front();
}

}  // namespace orvanta::zoom
