#include "base/zoom_steps.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace orvanta {
namespace {

TEST(ZoomSteps, ClimbsAndDescendsTheLadder) {
  struct Case {
    double current, in, out;
  };
  const std::vector<Case> cases = {
      {1.0, 1.1, 0.9},       {1.1, 1.25, 1.0},   {0.9, 1.0, 0.8}, {2.0, 2.5, 1.75},
      {1.0 / 3, 0.5, 0.25},  {0.333, 0.5, 0.25},  // a step read back rounded is that step
      {1.003, 1.1, 0.9},     {1.05, 1.1, 1.0},    // between steps: to the neighbours
      {0.25, 1.0 / 3, 0.25},                      // the ends hold
      {5.0, 5.0, 4.0},       {0.1, 0.25, 0.25},   // outside the ladder: back onto it
      {9.0, 5.0, 5.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(zoom::step_in(c.current), c.in) << c.current;
    EXPECT_DOUBLE_EQ(zoom::step_out(c.current), c.out) << c.current;
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(zoom::step_in(nan), zoom::reset);
  EXPECT_EQ(zoom::step_out(nan), zoom::reset);
}

}  // namespace
}  // namespace orvanta
