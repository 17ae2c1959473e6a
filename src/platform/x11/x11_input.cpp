#include "platform/x11/x11_input.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "platform/x11/x11_key_codes.h"

namespace korrin::platform {
namespace {

// Xlib's error handlers are one per process. On our own connections a protocol error (a
// window that closed before we focused it) is expected and ignored, and a broken connection
// must not end the process; everything else goes on to the handlers that were there before,
// such as the toolkit's.
std::mutex g_handler_mutex;
std::vector<Display*> g_our_displays;
XErrorHandler g_previous_error_handler = nullptr;
XIOErrorHandler g_previous_io_error_handler = nullptr;

bool is_ours(Display* display) {
  std::lock_guard lock(g_handler_mutex);
  return std::find(g_our_displays.begin(), g_our_displays.end(), display) != g_our_displays.end();
}

int on_protocol_error(Display* display, XErrorEvent* event) {
  if (is_ours(display)) return 0;
  return g_previous_error_handler ? g_previous_error_handler(display, event) : 0;
}

// Returning hands over to the connection's exit handler (on_connection_lost) instead of exit().
int on_io_error(Display* display) {
  if (is_ours(display)) return 0;
  return g_previous_io_error_handler ? g_previous_io_error_handler(display) : 0;
}

void register_display(Display* display) {
  std::lock_guard lock(g_handler_mutex);
  if (!g_previous_error_handler) g_previous_error_handler = XSetErrorHandler(on_protocol_error);
  if (!g_previous_io_error_handler) g_previous_io_error_handler = XSetIOErrorHandler(on_io_error);
  g_our_displays.push_back(display);
}

void unregister_display(Display* display) {
  std::lock_guard lock(g_handler_mutex);
  g_our_displays.erase(std::remove(g_our_displays.begin(), g_our_displays.end(), display),
                       g_our_displays.end());
}

// Called instead of exit() when the connection breaks; Xlib then drops every later request.
void on_connection_lost(Display*, void* input) { static_cast<X11Input*>(input)->mark_broken(); }

unsigned int x_button_of(PointerButton b) {
  switch (b) {
    case PointerButton::Left:
      return 1;
    case PointerButton::Middle:
      return 2;
    case PointerButton::Right:
      return 3;
  }
  return 0;
}

bool key_bit(const char keys[32], unsigned char keycode) {
  return (static_cast<unsigned char>(keys[keycode / 8]) >> (keycode % 8)) & 1;
}

}  // namespace

Result<std::unique_ptr<X11Input>> X11Input::open(const std::string& display_name) {
  // A write to a display that has gone away must come back as an error, not kill the process.
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
    signal(SIGPIPE, SIG_IGN);
  Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (!display) {
    const char* shown = XDisplayName(display_name.empty() ? nullptr : display_name.c_str());
    return Error{std::string(kNoDisplay) + (shown && *shown ? shown : "DISPLAY 未设置")};
  }
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    XCloseDisplay(display);
    return Error{std::string(kNoDisplay) + "XTEST"};
  }
  return std::unique_ptr<X11Input>(new X11Input(display));
}

X11Input::X11Input(Display* display) : display_(display) {
  register_display(display_);
  XSetIOErrorExitHandler(display_, on_connection_lost, this);

  static constexpr KeySym kSlotKeysyms[8] = {XK_z, XK_x, XK_c, XK_v, XK_b, XK_n, XK_m, XK_comma};
  for (std::size_t i = 0; i < 8; ++i)
    slot_keycodes_[i] = static_cast<unsigned char>(XKeysymToKeycode(display_, kSlotKeysyms[i]));

  // A key stands for a virtual key when its first keysym is one of that code's keysyms, so a
  // shifted symbol ("<" over ",") does not make two codes share one key.
  int min_code = 0, max_code = 0, per_code = 0;
  XDisplayKeycodes(display_, &min_code, &max_code);
  KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(min_code),
                                    max_code - min_code + 1, &per_code);
  if (map) {
    for (std::uint32_t vk = 1; vk < 256; ++vk) {
      const std::vector<unsigned long> wanted = keysyms_of_virtual_key(vk);
      for (int code = min_code; code <= max_code && !wanted.empty(); ++code) {
        const KeySym first = map[(code - min_code) * per_code];
        if (std::find(wanted.begin(), wanted.end(), first) != wanted.end())
          vk_keycodes_[vk].push_back(static_cast<unsigned char>(code));
      }
    }
    XFree(map);
  }
  net_active_window_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
  net_supporting_wm_check_ = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
}

X11Input::~X11Input() {
  unregister_display(display_);
  if (!broken_) {
    // The server queues injected inputs and hands them on later; closing the connection right
    // after the last ones held them back up to 10 ms. A question about the key state is
    // answered only after the queue has been taken.
    XQueryKeymap(display_, keymap_.data());
    XCloseDisplay(display_);
    return;
  }
  // Xlib cannot close a connection it has given up on (XCloseDisplay would wait forever), so
  // only its socket is closed; the rest stays reachable here rather than leak.
  static std::mutex abandoned_mutex;
  static std::vector<Display*> abandoned;
  close(ConnectionNumber(display_));
  std::lock_guard lock(abandoned_mutex);
  abandoned.push_back(display_);
}

bool X11Input::sent() {
  keymap_freshness_.valid = pointer_freshness_.valid = false;
  XFlush(display_);
  return !broken_;
}

unsigned char X11Input::slot_keycode(std::uint8_t slot) const {
  return slot >= 1 && slot <= 8 ? slot_keycodes_[slot - 1] : 0;
}

bool X11Input::note_key(std::uint8_t slot, bool down) {
  const unsigned char code = slot_keycode(slot);
  if (broken_ || code == 0) return false;
  if (!XTestFakeKeyEvent(display_, code, down, CurrentTime)) return false;
  return sent();
}

std::optional<bool> X11Input::note_key_repeats(std::uint8_t slot) {
  const unsigned char code = slot_keycode(slot);
  if (broken_ || code == 0) return std::nullopt;
  XKeyboardState state{};
  XGetKeyboardControl(display_, &state);
  if (broken_) return std::nullopt;
  return key_bit(state.auto_repeats, code);
}

bool X11Input::set_note_key_repeat(std::uint8_t slot, bool on) {
  const unsigned char code = slot_keycode(slot);
  if (broken_ || code == 0) return false;
  XKeyboardControl control{};
  control.key = code;
  control.auto_repeat_mode = on ? AutoRepeatModeOn : AutoRepeatModeOff;
  XChangeKeyboardControl(display_, KBKey | KBAutoRepeatMode, &control);
  // Asked back, so that the change has been made when this returns, and to see that it took.
  return note_key_repeats(slot) == on;
}

bool X11Input::pointer_button(PointerButton button, bool down) {
  if (broken_) return false;
  if (!XTestFakeButtonEvent(display_, x_button_of(button), down, CurrentTime)) return false;
  return sent();
}

bool X11Input::Freshness::due() {
  const auto now = std::chrono::steady_clock::now();
  if (valid && now - asked < std::chrono::milliseconds(4)) return false;
  asked = now;
  valid = true;
  return true;
}

void X11Input::refresh_keymap() {
  if (keymap_freshness_.due()) XQueryKeymap(display_, keymap_.data());
}

void X11Input::refresh_pointer() {
  if (!pointer_freshness_.due()) return;
  Window root, child;
  int root_x, root_y, x, y;
  if (!XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &root_x, &root_y, &x, &y,
                     &pointer_mask_))
    pointer_mask_ = 0;
}

bool X11Input::key_down(std::uint32_t vk) {
  if (broken_ || vk > 255) return false;
  const unsigned int button_mask = vk == kVkLeftButton     ? Button1Mask
                                   : vk == kVkMiddleButton ? Button2Mask
                                   : vk == kVkRightButton  ? Button3Mask
                                                           : 0;
  if (button_mask) {
    refresh_pointer();
    return !broken_ && (pointer_mask_ & button_mask);
  }
  const std::vector<unsigned char>& codes = vk_keycodes_[vk];
  if (codes.empty()) return false;
  refresh_keymap();
  if (broken_) return false;
  return std::any_of(codes.begin(), codes.end(),
                     [&](unsigned char c) { return key_bit(keymap_.data(), c); });
}

KeyStates X11Input::key_states() {
  KeyStates states;
  if (broken_) return states;
  refresh_keymap();
  refresh_pointer();
  if (broken_) return states;
  for (std::uint32_t vk = 1; vk < 256; ++vk)
    for (unsigned char c : vk_keycodes_[vk])
      if (key_bit(keymap_.data(), c)) states.set(vk);
  states.set(kVkLeftButton, pointer_mask_ & Button1Mask);
  states.set(kVkMiddleButton, pointer_mask_ & Button2Mask);
  states.set(kVkRightButton, pointer_mask_ & Button3Mask);
  return states;
}

bool X11Input::has_window_manager() {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status =
      XGetWindowProperty(display_, DefaultRootWindow(display_), net_supporting_wm_check_, 0, 1,
                         False, XA_WINDOW, &type, &format, &count, &after, &data);
  const bool present = status == Success && type == XA_WINDOW && count == 1;
  if (data) XFree(data);
  return present;
}

WindowId X11Input::foreground_window() {
  if (broken_) return 0;
  if (has_window_manager()) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    WindowId active = 0;
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), net_active_window_, 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1)
      active = *reinterpret_cast<unsigned long*>(data);
    if (data) XFree(data);
    return broken_ ? 0 : active;
  }
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  if (broken_ || focus == None || focus == PointerRoot) return 0;
  return focus;
}

void X11Input::focus_window(WindowId window) {
  if (broken_ || window == 0) return;
  const Window root = DefaultRootWindow(display_);
  if (has_window_manager()) {
    // The window manager decides; a pager's request (source 2) is the one it honours.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = net_active_window_;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  } else {
    XRaiseWindow(display_, window);
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  }
  XFlush(display_);
}

}  // namespace korrin::platform
