/*
 * Keeps the main window's top-left corner in a small JSON file, in logical pixels, and puts the
 * window back there later. Saving divides the physical position by the window's scale; restoring
 * passes the stored point through fit_stored_position, together with the monitors' logical
 * rectangles, before applying it. When no point can be read, the window is centred instead, and
 * that path works in physical pixels throughout.
 */
#include "shell/main_window_placement.h"

#include <algorithm>
#include <cmath>

#include "common/atomic_file.h"
#include "common/file_bytes.h"
#include "shell/position_json.h"

namespace korrin::shell {
namespace {

// A minimised window reports a place far off screen (-32000 on Windows); nothing beyond these
// limits is a real place.
constexpr double kPhysicalLimit = 30000;
constexpr double kLogicalLimit = 20000;
constexpr platform::PhysicalSize kDefaultSize{1000, 760};

}  // namespace

platform::LogicalPoint fit_stored_position(platform::LogicalPoint stored, double width,
                                           const std::vector<LogicalRect>& monitors,
                                           std::optional<LogicalRect> primary) {
  auto [x, y] = stored;
  for (const LogicalRect& m : monitors) {
    // Any horizontal overlap is enough: with a width of 1000 and a monitor starting at x 0, a
    // stored x of -999 is kept and -1000 is not.
    if (x + width > m.x && y >= m.y && y < m.y + m.height && x < m.x + m.width) return stored;
  }
  const LogicalRect* target = nullptr;
  // Starting at 0 with a strict comparison means a monitor beside the window is not chosen, and on
  // a tie the earlier monitor wins.
  double best_overlap = 0;
  for (const LogicalRect& m : monitors) {
    const double overlap = std::min(x + width, m.x + m.width) - std::max(x, m.x);
    if (overlap > best_overlap) {
      best_overlap = overlap;
      target = &m;
    }
  }
  // The argument of value_or is evaluated even when a primary is given, so the list must have a
  // first element in every case that reaches this line.
  const LogicalRect chosen = target ? *target : primary.value_or(monitors.front());
  y = chosen.y;
  // The width test guards std::clamp, whose upper bound must not lie below its lower one. On a
  // monitor 1920 wide at x 0, a window 1000 wide stored at x 1500 moves to 920.
  x = width >= chosen.width ? chosen.x : std::clamp(x, chosen.x, chosen.x + chosen.width - width);
  return {x, y};
}

void save_main_window_position(platform::Window& window, const std::filesystem::path& data_dir) {
  if (data_dir.empty()) return;
  auto minimized = window.is_minimized();
  if (minimized && *minimized) return;
  auto position = window.outer_position();
  if (!position) return;
  if (std::abs(position->x) > kPhysicalLimit || std::abs(position->y) > kPhysicalLimit) return;
  auto scale = window.scale_factor();
  const double s = scale ? usable_scale(*scale) : 1.0;
  const platform::LogicalPoint logical{position->x / s, position->y / s};
  // Checked again after the division, since a scale below 1 enlarges the value: 25000 at scale 0.5
  // becomes 50000 and is not saved.
  for (double v : {logical.x, logical.y}) {
    if (!std::isfinite(v) || std::abs(v) > kLogicalLimit) return;
  }
  std::error_code ignored;
  std::filesystem::create_directories(data_dir, ignored);
  const std::string text = write_position_file(logical);
  (void)write_file_atomically(data_dir / kMainWindowPositionFile,
                              {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void restore_main_window_position(platform::Window& window, platform::WindowHost& host,
                                  const std::filesystem::path& data_dir) {
  // A file that cannot be read is no remembered position.
  std::vector<std::uint8_t> bytes;
  // read_file_bytes gives a true value on failure, so the first branch is the one without a
  // position.
  const auto stored = read_file_bytes(data_dir / kMainWindowPositionFile, bytes)
                          ? std::nullopt
                          : read_position_file(text_of(bytes));
  if (!stored) {
    centre_main_window(window, host);
    return;
  }
  auto scale = window.scale_factor();
  const double s = scale ? usable_scale(*scale) : 1.0;
  auto size = window.outer_size();
  const double width = size ? size->width / s : 1000.0;
  auto monitors = host.monitors();
  // fit_stored_position needs at least one monitor, so without a list the stored point is applied
  // as it is.
  if (!monitors || monitors->empty()) {
    (void)window.set_position(*stored);
    return;
  }
  auto primary = host.primary_monitor();
  std::optional<LogicalRect> primary_rect;
  if (primary && *primary) primary_rect = logical_rect(**primary);
  (void)window.set_position(
      fit_stored_position(*stored, width, logical_rects(*monitors), primary_rect));
}

void centre_main_window(platform::Window& window, platform::WindowHost& host) {
  std::optional<platform::Monitor> monitor;
  // The outer test asks whether the query worked, the inner one whether it named a monitor.
  if (auto primary = host.primary_monitor(); primary && *primary) monitor = **primary;
  if (!monitor) {
    if (auto own = window.current_monitor(); own && *own) monitor = **own;
  }
  if (!monitor) {
    if (auto all = host.monitors(); all && !all->empty()) monitor = all->front();
  }
  if (!monitor) return;
  // Everything here is in physical pixels, so no scale is applied: a window 1000 wide on a monitor
  // 1920 wide starts 460 from its left edge.
  auto read_size = window.outer_size();
  const platform::PhysicalSize size = read_size ? *read_size : kDefaultSize;
  (void)window.set_physical_position(
      {monitor->position.x + (monitor->size.width - size.width) / 2,
       monitor->position.y + (monitor->size.height - size.height) / 2});
}

}  // namespace korrin::shell
