#pragma once
// Which X keysyms stand for a Windows virtual-key code: the codes the hotkey rules can name
// (F1-F24, letters, digits, the numeric keypad, the named keys), the note keys, and the
// modifiers, so that the any-key pause sees every key a player may press.
#include <cstdint>
#include <vector>

namespace korrin::platform {

// Keysyms as they appear at the first level of a key's mapping (KP_Insert, not KP_0, for the
// keypad's 0 key). Empty for codes without an X equivalent.
std::vector<unsigned long> keysyms_of_virtual_key(std::uint32_t vk);

}  // namespace korrin::platform
