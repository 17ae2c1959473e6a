#pragma once
// A plain X11 window that takes the keyboard focus and the pointer and notes every key and
// button event it receives, with the CLOCK_MONOTONIC time at which it read the event. The
// timing benchmark and the X11 tests play into it to see what a game window would see.
//
// It is also the game model: sampled once per frame, it reports the notes a game that reads its
// keys and buttons at that moment would strike (each key down now that was up at the sample
// before, in the register of the buttons held at the sample before).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using Display = struct _XDisplay;

namespace korrin::tools {

struct ReceivedInput {
  enum class Kind : std::uint8_t { KeyDown, KeyUp, ButtonDown, ButtonUp };
  std::int64_t t_ns = 0;  // CLOCK_MONOTONIC when the event was read
  Kind kind = Kind::KeyDown;
  unsigned int code = 0;  // keycode, or button number
  bool repeat = false;    // a press of a key that was already down (the server's auto-repeat)
};

// "key_press", "key_release", "button_press", "button_release".
const char* received_kind_name(ReceivedInput::Kind kind);

std::int64_t monotonic_ns();

class RecorderWindow {
 public:
  // Opens the display (empty: $DISPLAY), maps a window, gives it the focus and moves the pointer
  // into it. Empty with `error` set when that fails.
  static std::unique_ptr<RecorderWindow> open(const std::string& display_name, std::string& error);
  ~RecorderWindow();
  RecorderWindow(const RecorderWindow&) = delete;
  RecorderWindow& operator=(const RecorderWindow&) = delete;

  unsigned long window() const { return window_; }

  // Reads the events that arrive within `timeout_ms` and returns the inputs among them.
  std::vector<ReceivedInput> read(int timeout_ms);

  // The keysym name of a keycode's first level ("z", "comma").
  std::string key_name(unsigned int keycode) const;

  struct StruckNote {
    unsigned int keycode = 0;
    unsigned int buttons = 0;  // bit b - 1 for button b held at the frame before
  };
  // One frame of the game model: reads the events that have arrived and returns the notes struck.
  std::vector<StruckNote> sample_frame();

 private:
  RecorderWindow(Display* display, unsigned long window);

  Display* display_;
  unsigned long window_;
  std::vector<bool> key_down_ = std::vector<bool>(256, false);
  unsigned int buttons_down_ = 0;
  std::vector<bool> sampled_keys_ = std::vector<bool>(256, false);
  unsigned int sampled_buttons_ = 0;
};

}  // namespace korrin::tools
