#include "platform/gtk/gdk_monitor.h"

namespace korrin::platform::gtk {

// GDK reports monitors in logical pixels with an integer scale.
Monitor monitor_of(GdkMonitor* monitor) {
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  return Monitor{{area.x * scale, area.y * scale},
                 {area.width * scale, area.height * scale},
                 static_cast<double>(scale)};
}

}  // namespace korrin::platform::gtk
