/*
 * Sends key and mouse events to the system one at a time and asks it for key and focus state. The
 * class keeps no state of its own, so it does not remember what is held down: each press needs a
 * matching release from the caller. Note slots run from 1 to 8, and other numbers are refused
 * before a table is indexed.
 */
#include "platform/win32/win32_input.h"

#include <windows.h>

namespace korrin::platform::win32 {
namespace {

// The keys of slots 1 to 8: Z X C V B N M and comma, by virtual key and by the scan code the
// game reads.
constexpr WORD kSlotVirtualKeys[8] = {'Z', 'X', 'C', 'V', 'B', 'N', 'M', VK_OEM_COMMA};
constexpr WORD kSlotScanCodes[8] = {0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33};

// SendInput returns how many events it inserted, so 0 means that the event was blocked.
bool send_one(INPUT& input) { return SendInput(1, &input, sizeof(INPUT)) == 1; }

DWORD button_flag(PointerButton button, bool down) {
  switch (button) {
    case PointerButton::Left:
      return down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    case PointerButton::Middle:
      return down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP;
    case PointerButton::Right:
      return down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
  }
  return 0;
}

}  // namespace

bool Win32Input::note_key(std::uint8_t slot, bool down) {
  if (slot < 1 || slot > 8) return false;
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  // Slots count from 1 and the tables from 0: slot 1 takes entry 0, 'Z' with scan code 0x2C.
  input.ki.wVk = kSlotVirtualKeys[slot - 1];
  input.ki.wScan = kSlotScanCodes[slot - 1];
  input.ki.dwFlags = KEYEVENTF_SCANCODE | (down ? 0 : KEYEVENTF_KEYUP);
  return send_one(input);
}

bool Win32Input::pointer_button(PointerButton button, bool down) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = button_flag(button, down);
  return send_one(input);
}

bool Win32Input::key_down(std::uint32_t vk) {
  if (vk < 1 || vk > 255) return false;
  // The top bit says that the key is down now; the other bits are masked out.
  return (static_cast<unsigned short>(GetAsyncKeyState(static_cast<int>(vk))) & 0x8000) != 0;
}

KeyStates Win32Input::key_states() {
  KeyStates states;
  // Results are stored under the key code itself, so entry 0 is not written here.
  for (int vk = 1; vk <= 255; ++vk)
    states[static_cast<std::size_t>(vk)] =
        (static_cast<unsigned short>(GetAsyncKeyState(vk)) & 0x8000) != 0;
  return states;
}

std::optional<bool> Win32Input::note_key_repeats(std::uint8_t slot) {
  if (slot < 1 || slot > 8) return std::nullopt;
  return false;
}

bool Win32Input::set_note_key_repeat(std::uint8_t slot, bool on) {
  // Turning repeat off succeeds for a valid slot because it is already off; turning it on is
  // refused.
  return slot >= 1 && slot <= 8 && !on;
}

WindowId Win32Input::foreground_window() {
  return static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(GetForegroundWindow()));
}

void Win32Input::focus_window(WindowId window) {
  HWND target = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
  if (target == nullptr || target == GetForegroundWindow()) return;
  const DWORD owner = GetWindowThreadProcessId(target, nullptr);
  const DWORD self = GetCurrentThreadId();
  if (owner != 0 && owner != self) {
    AttachThreadInput(self, owner, TRUE);
    SetForegroundWindow(target);
    // Undone right after the switch, since attached threads share focus and key state.
    AttachThreadInput(self, owner, FALSE);
  } else {
    SetForegroundWindow(target);
  }
}

}  // namespace korrin::platform::win32
