#include "platform/gtk/process_graphics.h"

#include <EGL/egl.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace korrin::platform::gtk {
namespace {

constexpr const char* kGdkGl = "GDK_GL";
constexpr const char* kEglVendors = "__EGL_VENDOR_LIBRARY_FILENAMES";

std::optional<std::string> saved_gdk_gl;

std::optional<std::string> read_environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void put_back(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

void keep_gl_out_of_this_process() {
  // The EGL dispatcher reads its list of drivers once per process, on first use: given an empty
  // list now, WebKit's EGL display in this process finds no driver, while the web processes,
  // started later with the environment put back, find theirs.
  const std::optional<std::string> vendors = read_environment(kEglVendors);
  setenv(kEglVendors, "", 1);
  (void)eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  put_back(kEglVendors, vendors);
  saved_gdk_gl = read_environment(kGdkGl);
  setenv(kGdkGl, "disable", 1);
}

void restore_environment_after_gtk_init() { put_back(kGdkGl, saved_gdk_gl); }

}  // namespace korrin::platform::gtk
