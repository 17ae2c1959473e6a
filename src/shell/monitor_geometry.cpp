/*
 * Turns physical monitor areas into logical rectangles by dividing origin and size alike: an area
 * at x 1920 and 2560 wide, at scale 2, becomes x 960 and width 1280.
 */
#include "shell/monitor_geometry.h"

#include <cmath>

namespace korrin::shell {

double usable_scale(double scale) { return std::isfinite(scale) && scale > 0 ? scale : 1.0; }

LogicalRect logical_rect(const platform::Monitor& monitor) {
  const double s = usable_scale(monitor.scale);
  return {monitor.position.x / s, monitor.position.y / s, monitor.size.width / s,
          monitor.size.height / s};
}

std::vector<LogicalRect> logical_rects(const std::vector<platform::Monitor>& monitors) {
  std::vector<LogicalRect> rects;
  for (const auto& monitor : monitors) rects.push_back(logical_rect(monitor));
  return rects;
}

}  // namespace korrin::shell
