#pragma once
// Monitors as rectangles in logical pixels: each monitor's whole area divided by its own scale.
#include <optional>
#include <vector>

#include "platform/window.h"

namespace korrin::shell {

struct LogicalRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

LogicalRect logical_rect(const platform::Monitor& monitor);
std::vector<LogicalRect> logical_rects(const std::vector<platform::Monitor>& monitors);

// A scale that cannot be used (zero, negative, not finite) counts as 1.
double usable_scale(double scale);

}  // namespace korrin::shell
