#pragma once
// The game's harmonica keys: eight note keys in rows shifted by held mouse buttons.
#include <cstdint>

#include "harmonica/schedule.h"

namespace korrin::ingame {

using harmonica::HarmonicaKeyMap;
using harmonica::KeyBinding;
using harmonica::MouseButton;
using harmonica::NoteSlot;

// Virtual-key code of each note key, index 0 for slot 1 (Z X C V B N M comma).
inline constexpr std::uint8_t kNoteSlotVirtualKeys[8] = {90, 88, 67, 86, 66, 78, 77, 188};
// Hardware scan code of a slot's key: 0x2C for slot 1 up to 0x33 for slot 8.
inline constexpr std::uint8_t note_slot_scan_code(NoteSlot slot) {
  return static_cast<std::uint8_t>(0x2B + slot);
}

HarmonicaKeyMap build_key_map();

}  // namespace korrin::ingame
