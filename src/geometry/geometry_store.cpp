#include "geometry/geometry_store.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "base/atomic_file.h"
#include "base/log.h"
#include "base/small_file.h"

namespace orvanta {
namespace {

// A record is a few hundred bytes; no real file comes near this.
constexpr std::size_t max_geometry_file_bytes = 64 * 1024;

// Marks a restore as running for as long as it lives.
class RestoringMark {
 public:
  explicit RestoringMark(bool& flag) : flag_(flag) { flag_ = true; }
  ~RestoringMark() { flag_ = false; }
  RestoringMark(const RestoringMark&) = delete;
  RestoringMark& operator=(const RestoringMark&) = delete;

 private:
  bool& flag_;
};

}  // namespace

template <class Fn>
void GeometryStore::change_record(std::string_view label, Fn&& fn) {
  auto it = records_.find(label);
  if (it == records_.end()) it = records_.try_emplace(std::string(label)).first;
  std::forward<Fn>(fn)(it->second);
}

bool corner_on_a_monitor(ScreenPoint top_left, PixelSize size,
                         const std::vector<Monitor>& monitors) {
  // In 64 bits: a far-off position plus a large size must not wrap round onto a monitor.
  const std::int64_t left = top_left.x, top = top_left.y;
  const std::int64_t right = left + size.width, bottom = top + size.height;
  const std::array<std::pair<std::int64_t, std::int64_t>, 4> corners = {
      {{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
  for (const auto& monitor : monitors) {
    const std::int64_t m_left = monitor.area.x, m_top = monitor.area.y;
    const std::int64_t m_right = m_left + monitor.area.width,
                       m_bottom = m_top + monitor.area.height;
    for (const auto& [x, y] : corners) {
      if (m_left <= x && x < m_right && m_top <= y && y < m_bottom) return true;
    }
  }
  return false;
}

PixelSize fit_to_work_area(ScreenPoint top_left, PixelSize size,
                           const std::vector<Monitor>& monitors) {
  if (monitors.empty()) return size;
  const Monitor* target = &monitors.front();
  for (const auto& monitor : monitors) {
    if (corner_on_a_monitor(top_left, size, {monitor})) {
      target = &monitor;
      break;
    }
  }
  // A system that names no work area leaves the whole monitor.
  const MonitorArea& area = target->work_area.width > 0 && target->work_area.height > 0
                                ? target->work_area
                                : target->area;
  if (area.width == 0 || area.height == 0) return size;
  return {std::min(size.width, area.width), std::min(size.height, area.height)};
}

ScreenPoint centred_in(const MonitorArea& area, PixelSize size) {
  const auto offset = [](std::uint32_t room, std::uint32_t taken) {
    return static_cast<std::int32_t>((std::int64_t{room} - std::int64_t{taken}) / 2);
  };
  return {area.x + offset(area.width, size.width), area.y + offset(area.height, size.height)};
}

void GeometryStore::load() {
  auto dir = folders_.data_dir();
  if (!dir) return;
  // Anything but a small regular file (a folder, a FIFO, a damaged giant) counts as no file.
  auto text = read_small_file(*dir / geometry_file_name, max_geometry_file_bytes);
  if (!text) return;
  auto records = read_geometry_file(*text);
  if (!records) return;
  records_ = std::move(*records);
}

void GeometryStore::on_window_created(Window& window) {
  logged("geometry", "restoring the window",
         restore(window));  // a failed step only ends the restore early
  const std::string label(window.label());
  records_.try_emplace(label);
  followed_.insert(label);
}

Status GeometryStore::restore(Window& window) {
  RestoringMark mark(restoring_);
  auto saved = record(window.label());
  // A record equal to the default one is what a window that was never measured leaves.
  if (saved && *saved != WindowGeometry{}) {
    if (saved->maximized) at_maximised_place_.insert(std::string(window.label()));
    return apply(window.placement(), *saved);
  }
  return record_current_state(window);
}

Status GeometryStore::apply(WindowPlacement& placement, const WindowGeometry& record) {
  if (auto done = placement.set_decorated(record.decorated); !done) return done;
  // A maximised window goes back to where it was before it was maximised, so that leaving the
  // maximised state returns it there.
  const ScreenPoint place = record.maximized ? ScreenPoint{record.prev_x, record.prev_y}
                                             : ScreenPoint{record.x, record.y};
  const PixelSize saved_size{record.width, record.height};
  auto monitors = placement.monitors();
  if (!monitors) return std::unexpected(monitors.error());
  // A window larger than the monitor it comes back on (the file was edited, or the monitor is
  // smaller now) would hang its frame and controls off the screen, and where no window manager
  // limits it, reach sizes no web view can fill: so it never comes back larger than the work area.
  const PixelSize size = fit_to_work_area(place, saved_size, *monitors);
  // Off every monitor (one was unplugged) the window keeps the place it was created at.
  if (corner_on_a_monitor(place, saved_size, *monitors)) {
    if (auto done = placement.set_outer_position(place); !done) return done;
  }
  if (auto done = placement.set_inner_size(size); !done) return done;
  if (record.maximized) {
    if (auto done = placement.maximise(); !done) return done;
  }
  return placement.set_fullscreen(record.fullscreen);
}

Status GeometryStore::record_current_state(Window& window) {
  auto& placement = window.placement();
  auto size = placement.inner_size();
  if (!size) return std::unexpected(size.error());
  auto position = placement.outer_position();
  if (!position) return std::unexpected(position.error());
  auto maximised = placement.is_maximised();
  if (!maximised) return std::unexpected(maximised.error());
  auto decorated = placement.is_decorated();
  if (!decorated) return std::unexpected(decorated.error());
  auto fullscreen = placement.is_fullscreen();
  if (!fullscreen) return std::unexpected(fullscreen.error());
  const WindowGeometry current{.width = size->width,
                               .height = size->height,
                               .x = position->x,
                               .y = position->y,
                               .maximized = *maximised,
                               .decorated = *decorated,
                               .fullscreen = *fullscreen};
  change_record(window.label(), [&](WindowGeometry& record) { record = current; });
  return {};
}

void GeometryStore::on_moved(Window& window, ScreenPoint position) {
  const auto label = window.label();
  if (restoring_ || !followed(label)) return;
  auto& placement = window.placement();
  // A full-screen window's place is the monitor's corner, not one to come back to.
  if (placement.is_minimised().value_or(false) || placement.is_fullscreen().value_or(false)) return;
  const bool maximised = placement.is_maximised().value_or(false);
  auto& record = records_[std::string(label)];
  // The move into the maximised place leaves the place before it in prev_x/prev_y; once there,
  // only x/y follow the window.
  const bool was_at_maximised_place = at_maximised_place_.contains(label);
  // A report of the place already recorded, in the same state, is no move: Windows sends
  // WM_MOVE again when a window is shown or laid out where it stands. Counted, it would push the
  // place before the last real move out of prev_x/prev_y.
  if (record.x == position.x && record.y == position.y && maximised == was_at_maximised_place)
    return;
  if (!(maximised && was_at_maximised_place)) {
    record.prev_x = record.x;
    record.prev_y = record.y;
  }
  record.x = position.x;
  record.y = position.y;
  if (maximised) {
    at_maximised_place_.insert(std::string(label));
  } else if (was_at_maximised_place) {
    at_maximised_place_.erase(at_maximised_place_.find(label));
  }
}

void GeometryStore::on_resized(Window& window, PixelSize size) {
  if (restoring_ || !followed(window.label())) return;
  auto& placement = window.placement();
  // The record keeps the normal size, so leaving the maximised or full-screen state restores it.
  if (placement.is_maximised().value_or(false) || placement.is_minimised().value_or(false) ||
      placement.is_fullscreen().value_or(false)) {
    return;
  }
  change_record(window.label(), [&](WindowGeometry& record) {
    record.width = size.width;
    record.height = size.height;
  });
}

void GeometryStore::on_close_requested(Window& window) {
  if (followed(window.label()))
    logged("geometry", "reading the window", update_from_window(window));
}

Status GeometryStore::update_from_window(Window& window) {
  auto& placement = window.placement();
  const auto label = window.label();
  auto maximised = placement.is_maximised();
  if (!maximised) return std::unexpected(maximised.error());
  auto minimised = placement.is_minimised();
  if (!minimised) return std::unexpected(minimised.error());
  change_record(label, [&](WindowGeometry& record) { record.maximized = *maximised; });
  auto fullscreen = placement.is_fullscreen();
  if (!fullscreen) return std::unexpected(fullscreen.error());
  auto page_fullscreen = placement.is_page_fullscreen();
  if (!page_fullscreen) return std::unexpected(page_fullscreen.error());
  // A page's full screen ends with the page: kept as the window's state, it would bring the
  // next start up full screen, where nothing the app offers leaves it.
  change_record(
      label, [&](WindowGeometry& record) { record.fullscreen = *fullscreen && !*page_fullscreen; });
  auto decorated = placement.is_decorated();
  if (!decorated) return std::unexpected(decorated.error());
  change_record(label, [&](WindowGeometry& record) { record.decorated = *decorated; });
  // A maximised, minimised or full-screen window's own size and place are not the ones to come
  // back to.
  if (*maximised || *minimised || *fullscreen) return {};
  auto size = placement.inner_size();
  if (!size) return std::unexpected(size.error());
  if (size->width > 0 && size->height > 0) {
    change_record(label, [&](WindowGeometry& record) {
      record.width = size->width;
      record.height = size->height;
    });
  }
  auto position = placement.outer_position();
  if (!position) return std::unexpected(position.error());
  change_record(label, [&](WindowGeometry& record) {
    record.x = position->x;
    record.y = position->y;
  });
  return {};
}

Status GeometryStore::save(WindowShell& shell) {
  auto dir = folders_.data_dir();
  if (!dir) return std::unexpected(dir.error());
  std::vector<std::string> labels;
  for (const auto& [label, record] : records_) labels.push_back(label);
  for (const auto& label : labels) {
    if (Window* window = shell.find_window(label)) {
      if (auto updated = update_from_window(*window); !updated) return updated;
    }
  }
  const std::string text = write_geometry_file(records_);
  // Replaced whole through a temporary file: a crash while writing leaves the previous file,
  // never half of a new one.
  return write_file_atomically(*dir / geometry_file_name, text);
}

std::optional<WindowGeometry> GeometryStore::record(std::string_view label) const {
  auto it = records_.find(label);
  if (it == records_.end()) return std::nullopt;
  return it->second;
}

bool GeometryStore::followed(std::string_view label) const { return followed_.contains(label); }

}  // namespace orvanta
