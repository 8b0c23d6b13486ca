// The page zoom's steps for the keyboard (Ctrl++, Ctrl+−, Ctrl+0): the ladder browsers use,
// 25 % to 500 %, so both shells' web views zoom alike.
#pragma once

namespace orvanta::zoom {

inline constexpr double reset = 1.0;

// The next step up or down from `current`. A level between steps (set some other way) moves to
// the neighbouring step; at either end, or for a level that is no number, the answer stays at
// the end (or the reset level).
double step_in(double current);
double step_out(double current);

}  // namespace orvanta::zoom
