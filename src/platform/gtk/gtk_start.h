#pragma once
// GTK's start for windows that show web views.

namespace korrin::platform::gtk {

// gtk_init, without GDK's probe of the display's OpenGL visuals: the windows never draw with
// OpenGL (their pages are painted without hardware acceleration), and the probe loads the GL
// driver and makes two contexts before the first window can exist, which on a machine without a
// GPU costs tens of milliseconds of start-up. The environment is left as it was, so programs
// started later (the browser, the web engine's processes) are unaffected.
void init_gtk(int* argc, char*** argv);

}  // namespace korrin::platform::gtk
