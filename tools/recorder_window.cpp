/*
 * Opens an X11 window that holds the focus and the pointer, and turns the server's events into
 * timed inputs. Opening waits until the window is mapped, and only then can focus and pointer be
 * set. Reading drains the event queue and keeps the current key and button state up to date; the
 * frame sampler builds on that state and compares it with a snapshot from its previous call. Both
 * take events from the same queue, so inputs returned by a direct read are not returned again,
 * though their state still counts at the next sample.
 */
#include "tools/recorder_window.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <time.h>

namespace korrin::tools {

const char* received_kind_name(ReceivedInput::Kind kind) {
  switch (kind) {
    case ReceivedInput::Kind::KeyDown:
      return "key_press";
    case ReceivedInput::Kind::KeyUp:
      return "key_release";
    case ReceivedInput::Kind::ButtonDown:
      return "button_press";
    case ReceivedInput::Kind::ButtonUp:
      return "button_release";
  }
  return "";
}

std::int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Widened before the multiplication so that it is done in 64 bits: 12 s and 5 ns give
  // 12000000005.
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::unique_ptr<RecorderWindow> RecorderWindow::open(const std::string& display_name,
                                                     std::string& error) {
  Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (!display) {
    error = std::string("cannot open display ") + XDisplayName(display_name.c_str());
    return nullptr;
  }
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  constexpr int kWidth = 320, kHeight = 240;
  const Window window =
      XCreateSimpleWindow(display, root, 0, 0, kWidth, kHeight, 0, BlackPixel(display, screen),
                          WhitePixel(display, screen));
  XStoreName(display, window, "korrin-recorder");
  // Placed where asked, so a window manager does not move it away from the pointer.
  XSizeHints hints{};
  hints.flags = USPosition | PPosition;
  XSetWMNormalHints(display, window, &hints);
  // Has to come before the window is mapped: without StructureNotifyMask no MapNotify would arrive
  // and the loop below would wait forever.
  XSelectInput(display, window,
               KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   StructureNotifyMask | FocusChangeMask);
  // Auto-repeat then sends presses only, without the release that would look like a real one.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(display, True, &supported);
  XMapRaised(display, window);
  XEvent event;
  do XNextEvent(display, &event);
  while (event.type != MapNotify);
  // The server refuses the focus to a window that is not viewable, hence the wait for MapNotify
  // above.
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XWarpPointer(display, None, window, 0, 0, 0, 0, kWidth / 2, kHeight / 2);
  // Waits until the server has handled the focus and pointer requests, so the caller may announce
  // the window as ready.
  XSync(display, False);
  return std::unique_ptr<RecorderWindow>(new RecorderWindow(display, window));
}

RecorderWindow::RecorderWindow(Display* display, unsigned long window)
    : display_(display), window_(window) {}

// Closing the connection also destroys the window, which belongs to it.
RecorderWindow::~RecorderWindow() { XCloseDisplay(display_); }

// Collects until the deadline and does not return at the first input. A timeout of 0 takes what
// has already arrived and returns.
std::vector<ReceivedInput> RecorderWindow::read(int timeout_ms) {
  std::vector<ReceivedInput> out;
  const std::int64_t deadline = monotonic_ns() + std::int64_t{timeout_ms} * 1000000;
  while (true) {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      ReceivedInput in;
      in.t_ns = monotonic_ns();
      switch (event.type) {
        case KeyPress:
          in.kind = ReceivedInput::Kind::KeyDown;
          in.code = event.xkey.keycode;
          // Read before the state is updated: two presses without a release between them give
          // false, then true.
          in.repeat = key_down_[in.code];
          key_down_[in.code] = true;
          break;
        case KeyRelease:
          in.kind = ReceivedInput::Kind::KeyUp;
          in.code = event.xkey.keycode;
          key_down_[in.code] = false;
          break;
        case ButtonPress:
          in.kind = ReceivedInput::Kind::ButtonDown;
          in.code = event.xbutton.button;
          // Button 1 is bit 0 and button 3 is bit 2. The range check keeps the shift within 32
          // bits; other buttons are still reported but not held in the mask.
          if (in.code >= 1 && in.code <= 32) buttons_down_ |= 1u << (in.code - 1);
          break;
        case ButtonRelease:
          in.kind = ReceivedInput::Kind::ButtonUp;
          in.code = event.xbutton.button;
          if (in.code >= 1 && in.code <= 32) buttons_down_ &= ~(1u << (in.code - 1));
          break;
        default:
          continue;
      }
      out.push_back(in);
    }
    // Rounded down, so the call can end up to a millisecond early.
    const std::int64_t left_ms = (deadline - monotonic_ns()) / 1000000;
    if (left_ms <= 0) return out;
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    // Xlib may already hold events that poll cannot see on the socket, hence the second check. A
    // signal also ends the wait early, which lets the caller look at its stop flag.
    if (poll(&fd, 1, static_cast<int>(left_ms)) <= 0 && XPending(display_) == 0) return out;
  }
}

// A key pressed and released between two samples is not struck. If key and button go down in the
// same frame, the note carries the older buttons, and the new button counts from the next sample.
std::vector<RecorderWindow::StruckNote> RecorderWindow::sample_frame() {
  read(0);
  std::vector<StruckNote> struck;
  for (unsigned int k = 0; k < key_down_.size(); ++k)
    if (key_down_[k] && !sampled_keys_[k]) struck.push_back({k, sampled_buttons_});
  sampled_keys_ = key_down_;
  sampled_buttons_ = buttons_down_;
  return struck;
}

std::string RecorderWindow::key_name(unsigned int keycode) const {
  const KeySym sym = XkbKeycodeToKeysym(display_, static_cast<KeyCode>(keycode), 0, 0);
  const char* name = sym == NoSymbol ? nullptr : XKeysymToString(sym);
  // A keycode without a named keysym is given as its number, such as "200".
  return name ? name : std::to_string(keycode);
}

}  // namespace korrin::tools
