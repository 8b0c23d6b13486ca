// ".window-state.json": one record per window label, read and written byte for byte in the
// layout below so that the file stays the same across versions and both systems.
//
//   {
//     "main": {
//       "width": 1320,
//       ...
//       "fullscreen": false
//     }
//   }
//
// Two spaces per level, members in the order of WindowGeometry, no line break after the last
// brace; no records at all is "{}".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

inline constexpr std::string_view geometry_file_name = ".window-state.json";

// One window's geometry. Sizes are the client area, positions the frame's top-left corner, all
// in physical pixels. "prev_x"/"prev_y" hold the place before the last recorded move, which for
// a maximised window is where it was before it was maximised.
struct WindowGeometry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t prev_x = 0;
  std::int32_t prev_y = 0;
  bool maximized = false;
  bool visible = true;  // carried through the file, never applied
  bool decorated = true;
  bool fullscreen = false;
  friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

using GeometryRecords = std::map<std::string, WindowGeometry, std::less<>>;

std::string write_geometry_file(const GeometryRecords& records);

// Nothing when the text is not a usable file: not exactly one JSON object; a record that is not
// an object or an array of the ten values in order; a member missing or given twice; a number
// outside its type (negative sizes included) or not an integer; a flag that is not a boolean.
// Members with other names are skipped.
std::optional<GeometryRecords> read_geometry_file(std::string_view text);

}  // namespace orvanta
