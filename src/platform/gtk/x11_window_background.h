#pragma once
// The X server's own background of a window: what it shows where the program has not drawn yet.
typedef struct _GtkWidget GtkWidget;

namespace korrin::platform::gtk {

// Realises `window`; on X11 sets its background to the opaque colour (channels 0 to 1), elsewhere
// does nothing. Kept apart because Xlib's macros clash with the program's names.
void set_x11_window_background(GtkWidget* window, double red, double green, double blue);

// Back to no background: the server leaves what it exposes for the program to draw.
void clear_x11_window_background(GtkWidget* window);

}  // namespace korrin::platform::gtk
