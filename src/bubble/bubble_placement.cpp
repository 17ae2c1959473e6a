/*
 * Works out bubble positions in logical pixels. The window host is queried in one place, which
 * gathers a view of the main window and its monitor; the placement functions then compute from
 * that view alone. Default positions pass through the same fitting step that callers use for
 * remembered ones.
 */
#include "bubble/bubble_placement.h"

#include <algorithm>

#include "bubble/bubble_id.h"
#include "shell/permissions.h"

namespace korrin::bubble {

MainWindowView look_at_main_window(platform::WindowHost& host) {
  MainWindowView view;
  auto main = host.find(shell::kMainWindow);
  if (main) {
    // The query can fail or succeed without a monitor; both leave the field empty.
    if (auto monitor = main->current_monitor(); monitor && *monitor) {
      view.main_monitor = shell::logical_rect(**monitor);
    }
    auto position = main->outer_position();
    auto size = main->outer_size();
    auto scale = main->scale_factor();
    // The frame needs all three readings, since position and size must be divided by the scale.
    if (position && size && scale) {
      const double s = shell::usable_scale(*scale);
      view.main_frame =
          shell::LogicalRect{position->x / s, position->y / s, size->width / s, size->height / s};
    }
  }
  // Only the fit monitor falls back to the primary one; `main_monitor` stays empty, so default
  // placement can tell the difference.
  view.fit_monitor = view.main_monitor;
  if (!view.fit_monitor) {
    if (auto primary = host.primary_monitor(); primary && *primary) {
      view.fit_monitor = shell::logical_rect(**primary);
    }
  }
  return view;
}

LogicalPoint fit_bubble(LogicalPoint point, LogicalSize size, const MainWindowView& view) {
  if (!view.fit_monitor) return {std::max(point.x, 0.0), std::max(point.y, 0.0)};
  const shell::LogicalRect& m = *view.fit_monitor;
  // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
  // requires; an oversized bubble sits at the left or top edge. On a monitor 1920 wide at x 0, a
  // bubble 136 wide stops at 1784.
  return {std::clamp(point.x, m.x, std::max(m.x, m.x + m.width - size.width)),
          std::clamp(point.y, m.y, std::max(m.y, m.y + m.height - size.height))};
}

LogicalPoint default_bubble_position(std::string_view id, LogicalSize size,
                                     const MainWindowView& view) {
  LogicalPoint point;
  if (id == "harmonica") {
    if (view.main_monitor) {
      const shell::LogicalRect& m = *view.main_monitor;
      // On a 2560 by 1440 monitor at 0,0 this is 2080 - width + 12 and 20 - 10, the same point as
      // the fallback below.
      point = {m.x + 0.8125 * m.width - size.width + 12, m.y + m.height / 72 - 10};
    } else {
      point = {2080 - size.width + 12, 10};
    }
  } else {
    // Rows lie 72 pixels apart, at offsets 0, 72, 144 and 216; different ids can share a row.
    const double slot = bubble_id_hash(id) % 4;
    if (view.main_frame) {
      const shell::LogicalRect& f = *view.main_frame;
      point = {f.x + f.width + 12, f.y + 72 * slot};
    } else {
      point = {80, 80 + 72 * slot};
    }
  }
  return fit_bubble(point, size, view);
}

}  // namespace korrin::bubble
