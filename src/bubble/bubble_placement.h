#pragma once
// Where bubbles go: a default place per id next to the main window (or, for the performance
// bubble, near the top right of the main window's monitor), always kept fully on the monitor of
// the main window.
#include <optional>
#include <string_view>

#include "platform/window.h"
#include "shell/monitor_geometry.h"

namespace korrin::bubble {

using platform::LogicalPoint;
using platform::LogicalSize;

// What placement knows about the main window, each part absent when it cannot be read.
struct MainWindowView {
  // The monitor showing the main window, else the primary monitor, in logical pixels.
  std::optional<shell::LogicalRect> fit_monitor;
  // The monitor showing the main window, in logical pixels.
  std::optional<shell::LogicalRect> main_monitor;
  // The main window's outer frame in logical pixels.
  std::optional<shell::LogicalRect> main_frame;
};

MainWindowView look_at_main_window(platform::WindowHost& host);

// Keeps a bubble of `size` inside the fit monitor; without one, off negative coordinates.
LogicalPoint fit_bubble(LogicalPoint point, LogicalSize size, const MainWindowView& view);

LogicalPoint default_bubble_position(std::string_view id, LogicalSize size,
                                     const MainWindowView& view);

}  // namespace korrin::bubble
