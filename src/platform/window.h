#pragma once
// Windows with a web view, found by label, and the monitors they sit on. Positions come in two
// units: physical pixels of the screen, and logical pixels (physical divided by the scale factor
// of the window or monitor). Every call may fail with the system's text.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace korrin::platform {

struct PhysicalPoint {
  int x = 0;
  int y = 0;
};
struct PhysicalSize {
  int width = 0;
  int height = 0;
};
struct LogicalPoint {
  double x = 0;
  double y = 0;
};
struct LogicalSize {
  double width = 0;
  double height = 0;
};

// A colour with each channel from 0 to 1.
struct Rgb {
  double red = 0;
  double green = 0;
  double blue = 0;
};

struct Monitor {
  PhysicalPoint position;
  PhysicalSize size;
  double scale = 1.0;
};

// What a new window is made of. Sizes and positions are logical.
struct WindowSpec {
  std::string label;
  // A page of the program, relative to its root: "index.html", "editor.html?localId=a".
  std::string page;
  std::string title;
  LogicalSize inner_size;
  std::optional<LogicalSize> min_inner_size;
  // Where the outer frame's top-left corner goes; without one the window is centred when
  // `centered`, else placed by the system.
  std::optional<LogicalPoint> position;
  bool centered = false;
  bool resizable = true;
  bool maximizable = true;
  bool decorations = true;
  bool transparent = false;
  bool shadow = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool focused = true;
  // Switches for the web view runtime, where the platform's runtime takes any.
  std::string browser_arguments;
  // Run in the top-level document of every page load, before the page's own scripts, in order.
  std::vector<std::string> init_scripts;
  // Pages of windows with a different profile name keep their web storage apart.
  std::string profile = "default";
  // The page's zoom is fitted to the desktop's text scaling when the window opens; with this set
  // it is fitted again whenever the window's scale factor changes (a move to another monitor).
  bool refit_zoom_on_scale_change = false;
  // Shown where the page has not painted yet, until the page performs "painted" on its window:
  // a window with a transparent page otherwise shows an empty (on most desktops black) rectangle
  // while its web process starts.
  std::optional<Rgb> background_until_painted;
};

class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;

  virtual Result<PhysicalPoint> outer_position() const = 0;
  virtual Result<PhysicalSize> outer_size() const = 0;
  virtual Result<double> scale_factor() const = 0;
  virtual Result<bool> is_minimized() const = 0;
  // The monitor that shows the window; none when it is off every screen.
  virtual Result<std::optional<Monitor>> current_monitor() const = 0;

  virtual Status set_position(LogicalPoint position) = 0;
  virtual Status set_physical_position(PhysicalPoint position) = 0;
  virtual Status unminimize() = 0;
  virtual Status show() = 0;
  virtual Status focus() = 0;
  // Closes the window as if the user had closed it.
  virtual Status close() = 0;
  // Removes the window at once, without asking its page.
  virtual Status destroy() = 0;
  // Runs a script in the page that is loaded now.
  virtual Status evaluate_script(const std::string& script) = 0;
};

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  // nullptr when no window has this label.
  virtual std::shared_ptr<Window> find(std::string_view label) = 0;
  virtual std::vector<std::shared_ptr<Window>> windows() = 0;
  // Fails when a window with the label exists already.
  virtual Result<std::shared_ptr<Window>> create(const WindowSpec& window_spec) = 0;

  // In the system's order.
  virtual Result<std::vector<Monitor>> monitors() = 0;
  // None when the system names no primary monitor.
  virtual Result<std::optional<Monitor>> primary_monitor() = 0;

  // Locks a mutex that is also held around window work. Where window work from other threads
  // has to wait for the main thread, the main thread keeps serving it while it waits here, so
  // the two never wait for each other.
  virtual void lock_around_window_work(std::mutex& mutex) { mutex.lock(); }
};

}  // namespace korrin::platform
