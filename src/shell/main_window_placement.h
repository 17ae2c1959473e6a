#pragma once
// The main window opens where the user left it: its top-left corner is saved on every move and
// at close, and restored at start, pulled back onto a monitor when the stored place is off every
// screen. Every failure here is silent; the window keeps its place or is centred instead.
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/window.h"
#include "shell/monitor_geometry.h"

namespace korrin::shell {

inline constexpr const char* kMainWindowPositionFile = "main-window-position.json";

// Where a window `width` logical pixels wide goes when it was stored at `stored`: unchanged when
// its top edge lies within some monitor's height and it overlaps that monitor horizontally;
// otherwise onto the top edge of the monitor it overlaps most (else the primary, else the
// first), moved sideways only as far as needed to fit. Monitors must not be empty.
platform::LogicalPoint fit_stored_position(platform::LogicalPoint stored, double width,
                                           const std::vector<LogicalRect>& monitors,
                                           std::optional<LogicalRect> primary);

void save_main_window_position(platform::Window& window, const std::filesystem::path& data_dir);

void restore_main_window_position(platform::Window& window, platform::WindowHost& host,
                                  const std::filesystem::path& data_dir);

// Places the window in the middle of the primary monitor (else its own, else the first).
void centre_main_window(platform::Window& window, platform::WindowHost& host);

}  // namespace korrin::shell
