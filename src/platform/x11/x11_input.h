#pragma once
// Input on an X11 display: XTest injects the note keys (the keycodes of Z X C V B N M comma) and
// buttons 1 to 3, XQueryKeymap and the pointer's button mask give the global key state by
// Windows virtual-key code, and the EWMH active window (or the input focus without a window
// manager) is the foreground window.
//
// A display that goes away does not end the process: every later injection reports failure
// and every key reads as up.
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/input.h"

using Display = struct _XDisplay;

namespace korrin::platform {

inline constexpr const char* kNoDisplay = "无法连接 X 显示服务器: ";

class X11Input : public Input {
 public:
  // Connects to the display of that name, or of $DISPLAY when empty. Fails with kNoDisplay and
  // the display's name.
  static Result<std::unique_ptr<X11Input>> open(const std::string& display_name = "");
  ~X11Input() override;
  X11Input(const X11Input&) = delete;
  X11Input& operator=(const X11Input&) = delete;

  bool note_key(std::uint8_t slot, bool down) override;
  bool pointer_button(PointerButton button, bool down) override;
  bool key_down(std::uint32_t vk) override;
  KeyStates key_states() override;
  // The server's own setting of the key, as XChangeKeyboardControl sets it per key; the global
  // switch (xset r) is left alone.
  std::optional<bool> note_key_repeats(std::uint8_t slot) override;
  bool set_note_key_repeat(std::uint8_t slot, bool on) override;
  WindowId foreground_window() override;
  void focus_window(WindowId window) override;

  // Called by Xlib when the connection breaks.
  void mark_broken() { broken_ = true; }

 private:
  explicit X11Input(Display* display);
  bool sent();
  // The keycode of a note slot, 0 when the slot or the key does not exist.
  unsigned char slot_keycode(std::uint8_t slot) const;
  // The keymap and the pointer's buttons, each asked of the server at most every 4 ms: the play
  // loop reads the stop hotkey at every 1 ms step and several keys at others, and each question
  // is a round trip. A key is still seen within 4 ms, well inside the loop's 30 ms for a stop.
  void refresh_keymap();
  void refresh_pointer();
  bool has_window_manager();

  Display* display_;
  std::atomic<bool> broken_{false};
  std::array<unsigned char, 8> slot_keycodes_{};
  std::array<std::vector<unsigned char>, 256> vk_keycodes_;
  // Cleared by every injection, which changes the state.
  struct Freshness {
    std::chrono::steady_clock::time_point asked{};
    bool valid = false;
    bool due();
  };
  std::array<char, 32> keymap_{};
  Freshness keymap_freshness_;
  unsigned int pointer_mask_ = 0;
  Freshness pointer_freshness_;
  unsigned long net_active_window_ = 0;
  unsigned long net_supporting_wm_check_ = 0;
};

}  // namespace korrin::platform
