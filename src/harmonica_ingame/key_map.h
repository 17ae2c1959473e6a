#pragma once
// The game's harmonica keys: eight note keys in rows shifted by held mouse buttons.
#include "harmonica/schedule.h"

namespace korrin::ingame {

using harmonica::HarmonicaKeyMap;
using harmonica::KeyBinding;
using harmonica::MouseButton;
using harmonica::NoteSlot;

HarmonicaKeyMap build_key_map();

}  // namespace korrin::ingame
