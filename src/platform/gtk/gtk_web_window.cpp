/*
 * Drives one GTK window and its web view. The Window methods that query or act on the window go
 * through run_on_main and test destroyed_ there first; perform, which serves a page's own
 * requests, already runs on the main thread. GtkWindowHost's signal handlers set destroyed_,
 * minimized_ and maximized_, so these follow what GTK reports, not what was asked for. A start-up
 * colour, if given, is painted from construction until the page sends "painted".
 */
#include "platform/gtk/gtk_web_window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>

#include "common/start_trace.h"
#include "platform/gtk/gdk_monitor.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/x11_window_background.h"

namespace korrin::platform::gtk {
namespace {

const Error kGone{"the window is closed"};

}  // namespace

// The widget pointers are borrowed: no reference is taken, so destroyed_ is what tells later calls
// that they are dead. The host builds this object after making a transparent window's view clear,
// so a colour set here replaces that.
GtkWebWindow::GtkWebWindow(GtkWindowHost& host, std::string label, GtkWidget* window,
                           WebKitWebView* view, std::optional<Rgb> background_until_painted)
    : host_(host),
      label_(std::move(label)),
      window_(window),
      view_(view),
      background_(background_until_painted) {
  if (!background_) return;
  // Between the window's map and its first drawing (which waits for the main loop) the X server
  // shows the window's own background: the colour, not the nothing a transparent window has.
  set_x11_window_background(window_, background_->red, background_->green, background_->blue);
  // Until the web process has started, the view draws nothing: the window paints the colour
  // first (before its children). Then the view fills what its page has not painted with its
  // own background colour.
  background_handler_ = g_signal_connect(window_, "draw", G_CALLBACK(draw_background), this);
  const GdkRGBA colour{background_->red, background_->green, background_->blue, 1};
  webkit_web_view_set_background_color(view_, &colour);
}

// Runs before GTK's default draw. FALSE lets the drawing go on to the children; TRUE would end it
// and leave the view undrawn. background_ is read unchecked because stop_painting_background
// disconnects this handler in the same main-thread call that empties it.
int GtkWebWindow::draw_background(GtkWidget*, cairo_t* cairo, GtkWebWindow* self) {
  cairo_set_source_rgb(cairo, self->background_->red, self->background_->green,
                       self->background_->blue);
  cairo_paint(cairo);
  return FALSE;
}

// The page's own frame has reached the screen: its transparent parts (the rounded corners) are
// the desktop's again.
void GtkWebWindow::stop_painting_background() {
  // The optional doubles as the state flag: a page that reports "painted" again stops here, and
  // the handler is not disconnected twice.
  if (!background_) return;
  background_.reset();
  g_signal_handler_disconnect(window_, background_handler_);
  clear_x11_window_background(window_);
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view_, &clear);
}

// GTK positions and sizes are logical ("application pixels"); physical ones are scaled by the
// window's integer scale factor.
Result<PhysicalPoint> GtkWebWindow::outer_position() const {
  return run_on_main([this]() -> Result<PhysicalPoint> {
    // Tested inside the closure, not before it: the host sets the flag on the main thread too, so
    // the window cannot go between this test and the calls below.
    if (destroyed_) return kGone;
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
    const int scale = gtk_widget_get_scale_factor(window_);
    // At scale 2 a window at logical (100, 50) is reported at (200, 100).
    return PhysicalPoint{x * scale, y * scale};
  });
}

Result<PhysicalSize> GtkWebWindow::outer_size() const {
  return run_on_main([this]() -> Result<PhysicalSize> {
    if (destroyed_) return kGone;
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
    const int scale = gtk_widget_get_scale_factor(window_);
    return PhysicalSize{width * scale, height * scale};
  });
}

Result<double> GtkWebWindow::scale_factor() const {
  return run_on_main([this]() -> Result<double> {
    if (destroyed_) return kGone;
    return static_cast<double>(gtk_widget_get_scale_factor(window_));
  });
}

Result<bool> GtkWebWindow::is_minimized() const {
  return run_on_main([this]() -> Result<bool> {
    if (destroyed_) return kGone;
    return minimized_;
  });
}

Result<std::optional<Monitor>> GtkWebWindow::current_monitor() const {
  return run_on_main([this]() -> Result<std::optional<Monitor>> {
    if (destroyed_) return kGone;
    GdkWindow* gdk_window = gtk_widget_get_window(window_);
    GdkDisplay* display = gtk_widget_get_display(window_);
    if (gdk_window == nullptr) {
      // Not mapped yet: the monitor under its intended position.
      int x = 0, y = 0;
      gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
      GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
      return monitor ? std::optional(monitor_of(monitor)) : std::nullopt;
    }
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gdk_window);
    return monitor ? std::optional(monitor_of(monitor)) : std::nullopt;
  });
}

Status GtkWebWindow::set_position(LogicalPoint position) {
  return run_on_main([this, position]() -> Status {
    if (destroyed_) return kGone;
    // Rounds to the nearest pixel, halves away from zero: 10.5 gives 11 and -10.5 gives -11, where
    // a bare cast would give 10 and -10.
    gtk_window_move(GTK_WINDOW(window_), static_cast<int>(std::lround(position.x)),
                    static_cast<int>(std::lround(position.y)));
    return ok_status();
  });
}

Status GtkWebWindow::set_physical_position(PhysicalPoint position) {
  return run_on_main([this, position]() -> Status {
    if (destroyed_) return kGone;
    const int scale = gtk_widget_get_scale_factor(window_);
    // Integer division drops the remainder: at scale 2, physical x 301 becomes logical 150, which
    // is physical 300 again.
    gtk_window_move(GTK_WINDOW(window_), position.x / scale, position.y / scale);
    return ok_status();
  });
}

Status GtkWebWindow::unminimize() {
  return run_on_main([this]() -> Status {
    if (destroyed_) return kGone;
    gtk_window_deiconify(GTK_WINDOW(window_));
    return ok_status();
  });
}

Status GtkWebWindow::show() {
  return run_on_main([this]() -> Status {
    if (destroyed_) return kGone;
    gtk_widget_show_all(window_);
    return ok_status();
  });
}

Status GtkWebWindow::focus() {
  return run_on_main([this]() -> Status {
    if (destroyed_) return kGone;
    gtk_window_present(GTK_WINDOW(window_));
    return ok_status();
  });
}

Status GtkWebWindow::close() {
  return run_on_main([this]() -> Status {
    if (destroyed_) return kGone;
    // Takes the delete-event path, so on_delete can still keep the window open; success means the
    // request was made, not that the window is gone.
    gtk_window_close(GTK_WINDOW(window_));
    return ok_status();
  });
}

Status GtkWebWindow::destroy() {
  return run_on_main([this]() -> Status {
    if (destroyed_) return kGone;
    // Skips delete-event. The host's on_destroy runs inside this call, setting destroyed_ and
    // dropping the host's shared_ptr, so the caller must hold its own for this object to last
    // until the return.
    gtk_widget_destroy(window_);
    return ok_status();
  });
}

Status GtkWebWindow::evaluate_script(const std::string& script) {
  return run_on_main([this, script]() -> Status {
    if (destroyed_) return kGone;
    // With no callback, the script's value and any exception it throws are dropped; success means
    // the script was handed to the view.
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
    return ok_status();
  });
}

// Reports logical pixels, unlike outer_position and outer_size, and adds the scale for converting.
// It has no destroyed_ test of its own and relies on perform's.
Result<Json> GtkWebWindow::state() const {
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  Json state = Json::object();
  state["x"] = x;
  state["y"] = y;
  state["width"] = width;
  state["height"] = height;
  state["scale"] = gtk_widget_get_scale_factor(window_);
  state["focused"] = static_cast<bool>(gtk_window_is_active(GTK_WINDOW(window_)));
  state["visible"] = static_cast<bool>(gtk_widget_get_visible(window_));
  state["minimized"] = minimized_;
  state["maximized"] = maximized_;
  const char* title = gtk_window_get_title(GTK_WINDOW(window_));
  state["title"] = title ? title : "";
  return state;
}

// Answers read_state with the window's state and other successful operations with null. Permission
// is not tested here: on_script_message asks may_do first.
Result<Json> GtkWebWindow::perform(const std::string& op, const Json& args) {
  if (destroyed_) return kGone;
  GtkWindow* window = GTK_WINDOW(window_);
  // Both helpers give nothing for a missing key or a wrong type and convert nothing, so a "value"
  // of 1 is refused where a boolean is needed.
  auto number = [&args](const char* key) -> std::optional<double> {
    auto it = args.find(key);
    if (it == args.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
  };
  auto flag = [&args]() -> std::optional<bool> {
    auto it = args.find("value");
    if (it == args.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
  };
  if (op == "read_state") return state();
  if (op == "painted") {
    start_trace("painted");
    stop_painting_background();
    return Json(nullptr);
  }
  if (op == "close") {
    gtk_window_close(window);
  } else if (op == "destroy") {
    gtk_widget_destroy(window_);
  } else if (op == "minimize") {
    gtk_window_iconify(window);
  } else if (op == "unminimize") {
    gtk_window_deiconify(window);
  } else if (op == "toggle_maximize") {
    // maximized_ is not flipped here; on_state updates it once the change is reported.
    maximized_ ? gtk_window_unmaximize(window) : gtk_window_maximize(window);
  } else if (op == "show" || op == "focus") {
    gtk_window_present(window);
  } else if (op == "set_always_on_top") {
    auto value = flag();
    if (!value) return Error{"set_always_on_top needs a boolean \"value\""};
    gtk_window_set_keep_above(window, *value);
  } else if (op == "set_fullscreen") {
    auto value = flag();
    if (!value) return Error{"set_fullscreen needs a boolean \"value\""};
    *value ? gtk_window_fullscreen(window) : gtk_window_unfullscreen(window);
  } else if (op == "start_dragging") {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
    int x = 0, y = 0;
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
  } else if (op == "set_position") {
    auto x = number("x"), y = number("y");
    if (!x || !y) return Error{"set_position needs numbers \"x\" and \"y\""};
    gtk_window_move(window, static_cast<int>(std::lround(*x)), static_cast<int>(std::lround(*y)));
  } else if (op == "set_size") {
    auto width = number("width"), height = number("height");
    // Tested before rounding: 0.6 would round to 1 but is refused, so no size below 1 reaches GTK.
    if (!width || !height || *width < 1 || *height < 1) {
      return Error{"set_size needs positive numbers \"width\" and \"height\""};
    }
    gtk_window_resize(window, static_cast<int>(std::lround(*width)),
                      static_cast<int>(std::lround(*height)));
  } else {
    return Error{"unknown window operation " + op};
  }
  return Json(nullptr);
}

}  // namespace korrin::platform::gtk
