/*
 * Sets or removes the background that the X server paints for a GTK window, and leaves windows of
 * other display backends alone.
 */
#include "platform/gtk/x11_window_background.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cmath>

namespace korrin::platform::gtk {

void set_x11_window_background(GtkWidget* window, double red, double green, double blue) {
  gtk_widget_realize(window);
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (!GDK_IS_X11_WINDOW(gdk_window)) return;
  // A channel of 0.5 becomes 128 (0x80); a value above 1 would spill into the neighbouring
  // colour's byte.
  auto channel = [](double value) { return static_cast<unsigned long>(std::lround(value * 255)); };
  // Pixels of the transparent (32-bit) visual carry their alpha in the top byte.
  const unsigned long pixel =
      0xff000000UL | channel(red) << 16 | channel(green) << 8 | channel(blue);
  XSetWindowBackground(GDK_WINDOW_XDISPLAY(gdk_window), GDK_WINDOW_XID(gdk_window), pixel);
}

void clear_x11_window_background(GtkWidget* window) {
  // Nothing is realised here, so a widget without a GdkWindow is left as it is.
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (gdk_window == nullptr || !GDK_IS_X11_WINDOW(gdk_window)) return;
  XSetWindowBackgroundPixmap(GDK_WINDOW_XDISPLAY(gdk_window), GDK_WINDOW_XID(gdk_window), None);
}

}  // namespace korrin::platform::gtk
