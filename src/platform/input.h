#pragma once
// What the play loop asks of the system: inject the game's note keys and mouse buttons, read
// the global key state by virtual-key code, find and focus the game's window, keep held note
// keys from repeating, and prepare the process for precise timing.
#include <bitset>
#include <cstdint>
#include <optional>

namespace korrin::platform {

enum class PointerButton : std::uint8_t { Left = 0, Middle = 1, Right = 2 };

// A window of the desktop; 0 means none.
using WindowId = std::uint64_t;

// Bit k is set when the key with virtual-key code k is down (bit 0 is unused).
using KeyStates = std::bitset<256>;

// Virtual-key codes of the mouse buttons, as the global key state reports them.
inline constexpr std::uint32_t kVkLeftButton = 1;
inline constexpr std::uint32_t kVkRightButton = 2;
inline constexpr std::uint32_t kVkMiddleButton = 4;

// Virtual-key code of each note key, index 0 for slot 1 (Z X C V B N M comma).
inline constexpr std::uint8_t kNoteSlotVirtualKeys[8] = {90, 88, 67, 86, 66, 78, 77, 188};
// Hardware scan code of a slot's key: 0x2C for slot 1 up to 0x33 for slot 8.
inline constexpr std::uint8_t note_slot_scan_code(std::uint8_t slot) {
  return static_cast<std::uint8_t>(0x2B + slot);
}

class Input {
 public:
  virtual ~Input() = default;

  // Presses or releases the note key of slot 1..8 (Z X C V B N M comma). False when the system
  // did not accept the input.
  virtual bool note_key(std::uint8_t slot, bool down) = 0;
  // Presses or releases a mouse button where the pointer is. False when not accepted.
  virtual bool pointer_button(PointerButton button, bool down) = 0;

  // Whether the key with this virtual-key code is down in the global key state.
  virtual bool key_down(std::uint32_t vk) = 0;
  // The whole key state at once (codes 1..255), for scans that would otherwise ask 255 times.
  virtual KeyStates key_states() = 0;

  // Whether the system repeats the note key of slot 1..8 while it is held: an X server repeats
  // injected keys too, and the game takes every repeat for a new note. Empty when it cannot be
  // read.
  virtual std::optional<bool> note_key_repeats(std::uint8_t slot) = 0;
  // Turns that repeat on or off. False when the system did not accept it.
  virtual bool set_note_key_repeat(std::uint8_t slot, bool on) = 0;

  virtual WindowId foreground_window() = 0;
  // Brings the window to the front with the keyboard focus; failures are not reported.
  virtual void focus_window(WindowId window) = 0;
};

}  // namespace korrin::platform
