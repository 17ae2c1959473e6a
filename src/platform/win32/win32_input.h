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
  // The system repeats only keys of the physical keyboard, never injected ones: the note keys'
  // repeat is always off, and off is the only setting there is to make.
  std::optional<bool> note_key_repeats(std::uint8_t slot) override;
  bool set_note_key_repeat(std::uint8_t slot, bool on) override;
  WindowId foreground_window() override;
  // When the window belongs to another thread, this thread's input is attached to that thread
  // for the moment of the switch, which the system requires of a background process.
  void focus_window(WindowId window) override;
};

}  // namespace korrin::platform::win32
