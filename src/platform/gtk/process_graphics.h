#pragma once
// Keeps the GL driver out of the program's own process. Its windows draw web views that do not
// composite on the GPU (the pages are light documents), so the program never draws with GL; yet
// GTK probes GLX when it opens the display and WebKit opens an EGL display before it starts a
// web process. Without a GPU each of these loads the software driver, which brings its compiler
// library (tens of MiB mapped, about 8 MiB of it relocated and so private to the process).
// The web processes keep their own GL: they paint with it.
namespace korrin::platform::gtk {

// Before gtk_init, while the program has no other thread: environment changes race with
// readers in other threads.
void keep_gl_out_of_this_process();

// After gtk_init: GTK has read its GL setting, so the environment the program's children inherit
// is the user's again.
void restore_environment_after_gtk_init();

}  // namespace korrin::platform::gtk
