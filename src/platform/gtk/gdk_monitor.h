#pragma once
// A GDK monitor as the platform seam describes monitors: in physical pixels, with its scale.
#include <gdk/gdk.h>

#include "platform/window.h"

namespace korrin::platform::gtk {

Monitor monitor_of(GdkMonitor* monitor);

}  // namespace korrin::platform::gtk
