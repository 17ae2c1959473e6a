#pragma once
// Input on Windows: SendInput injects the note keys by hardware scan code (with the virtual key
// as well, which some systems need to see the key at all) and the mouse buttons where the
// pointer is; GetAsyncKeyState is the global key state; the foreground window is the game's.
#include "platform/input.h"

namespace korrin::platform::win32 {

class Win32Input : public Input {
 public:
  bool note_key(std::uint8_t slot, bool down) override;
  bool pointer_button(PointerButton button, bool down) override;
  bool key_down(std::uint32_t vk) override;
  KeyStates key_states() override;
  WindowId foreground_window() override;
  // When the window belongs to another thread, this thread's input is attached to that thread
  // for the moment of the switch, which the system requires of a background process.
  void focus_window(WindowId window) override;
};

}  // namespace korrin::platform::win32
