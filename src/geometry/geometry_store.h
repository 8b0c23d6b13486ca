// Keeps each window's geometry across starts: loads the file at start, puts a window back where
// it was when it is created, follows its moves and resizes, takes its state at every close
// request and writes the file at exit. Every call comes from the loop thread (the shell's window
// events, the setup step and the exit work) and the file is written in the call itself, so
// nothing here is shared with another thread and nothing is locked.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/geometry_file.h"
#include "ports/error.h"
#include "ports/folders.h"
#include "ports/window.h"
#include "ports/window_placement.h"
#include "ports/window_shell.h"

namespace orvanta {

// True when a monitor holds one of the four corners of the rectangle at `top_left` with `size`.
// A monitor holds a point when left <= x < left + width and top <= y < top + height.
bool corner_on_a_monitor(ScreenPoint top_left, PixelSize size,
                         const std::vector<Monitor>& monitors);

// `size` made to fit the work area of the monitor the window goes to: the first that holds a
// corner of the rectangle at `top_left`, else the first listed (where the system puts a window
// it has not been told where to put). Where no monitor is known, `size` as it is.
PixelSize fit_to_work_area(ScreenPoint top_left, PixelSize size,
                           const std::vector<Monitor>& monitors);

// Where a rectangle of `size` goes to sit in the middle of `area` (a monitor's work area, an
// opener's frame): the room left over is shared by the two sides, an odd pixel going to the
// right or bottom; a rectangle larger than `area` overhangs it the same way.
ScreenPoint centred_in(const MonitorArea& area, PixelSize size);

class GeometryStore {
 public:
  explicit GeometryStore(Folders& folders) : folders_(folders) {}

  // Reads the file; a missing or unusable one leaves no records and is not touched.
  void load();
  // Restores the window from its record (or records its current state when it has none) and
  // follows it from now on.
  void on_window_created(Window& window);
  void on_moved(Window& window, ScreenPoint position);
  void on_resized(Window& window, PixelSize size);
  // Every close request, also one that only hides the window. Like a save, it takes the window's
  // own state only: a page's full screen is never recorded as the window's, and while the
  // window is full screen its size and place before it are kept.
  void on_close_requested(Window& window);
  // Takes the state of every window that has a record and writes the file; nothing is written
  // when a window cannot be asked.
  Status save(WindowShell& shell);

  std::optional<WindowGeometry> record(std::string_view label) const;

 private:
  Status restore(Window& window);
  Status apply(WindowPlacement& placement, const WindowGeometry& record);
  Status record_current_state(Window& window);
  Status update_from_window(Window& window);
  bool followed(std::string_view label) const;
  template <class Fn>
  void change_record(std::string_view label, Fn&& fn);

  Folders& folders_;
  GeometryRecords records_;
  std::set<std::string, std::less<>> followed_;
  // Windows whose recorded x/y is a maximised place, so prev_x/prev_y holds the place before
  // maximising. Further moves while maximised (the system putting a restored window up, or the
  // user sending it to another monitor) must not push that place out.
  std::set<std::string, std::less<>> at_maximised_place_;
  // Set while a restore runs: the moves and resizes it causes itself are not recorded. A shell
  // may report them from inside the restore, on this same thread.
  bool restoring_ = false;
};

}  // namespace orvanta
