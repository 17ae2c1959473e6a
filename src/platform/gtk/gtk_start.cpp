/*
 * Starts GTK with GDK_GL overridden just for gtk_init, then puts the earlier value back or unsets
 * the variable.
 */
#include "platform/gtk/gtk_start.h"

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace korrin::platform::gtk {

void init_gtk(int* argc, char*** argv) {
  // GDK reads this variable once, while it initialises.
  const char* set = g_getenv("GDK_GL");
  // Copied, since g_setenv can invalidate the pointer g_getenv returned.
  const std::optional<std::string> before = set ? std::optional<std::string>(set) : std::nullopt;
  g_setenv("GDK_GL", "disable", TRUE);
  gtk_init(argc, argv);
  if (before) {
    g_setenv("GDK_GL", before->c_str(), TRUE);
  } else {
    g_unsetenv("GDK_GL");
  }
}

}  // namespace korrin::platform::gtk
