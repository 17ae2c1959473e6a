/*
 * Turns a Windows virtual-key code into the list of X keysyms that can stand for it. Digits,
 * letters and function keys are worked out by their distance from the start of their run; the
 * other codes are looked up in a fixed table, and a code found in neither gives an empty list.
 * X11Input's constructor asks once for each code from 1 to 255 and compares the answer with the
 * first keysym of every key.
 */
#include "platform/x11/x11_key_codes.h"

#include <X11/keysym.h>

namespace korrin::platform {
namespace {

struct Named {
  std::uint32_t vk;
  std::vector<unsigned long> keysyms;
};

// The keypad's digit keys show their navigation keysym first and the digit second; both are
// listed so that either mapping is found.
const std::vector<Named>& named_keys() {
  // Built on the first call and shared by later ones. A keysym may stand in several rows:
  // XK_Shift_L is under both 16 and 160, so holding the left shift makes both codes read as down.
  static const std::vector<Named> table = {
      {8, {XK_BackSpace}},
      {9, {XK_Tab, XK_ISO_Left_Tab}},
      {12, {XK_Clear, XK_KP_Begin, XK_KP_5}},
      {13, {XK_Return, XK_KP_Enter}},
      {16, {XK_Shift_L, XK_Shift_R}},
      {17, {XK_Control_L, XK_Control_R}},
      {18, {XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R, XK_ISO_Level3_Shift}},
      {19, {XK_Pause}},
      {20, {XK_Caps_Lock}},
      {27, {XK_Escape}},
      {32, {XK_space}},
      {33, {XK_Prior}},
      {34, {XK_Next}},
      {35, {XK_End}},
      {36, {XK_Home}},
      {37, {XK_Left}},
      {38, {XK_Up}},
      {39, {XK_Right}},
      {40, {XK_Down}},
      {44, {XK_Print}},
      {45, {XK_Insert}},
      {46, {XK_Delete}},
      {91, {XK_Super_L}},
      {92, {XK_Super_R}},
      {93, {XK_Menu}},
      {96, {XK_KP_0, XK_KP_Insert}},
      {97, {XK_KP_1, XK_KP_End}},
      {98, {XK_KP_2, XK_KP_Down}},
      {99, {XK_KP_3, XK_KP_Next}},
      {100, {XK_KP_4, XK_KP_Left}},
      {101, {XK_KP_5, XK_KP_Begin}},
      {102, {XK_KP_6, XK_KP_Right}},
      {103, {XK_KP_7, XK_KP_Home}},
      {104, {XK_KP_8, XK_KP_Up}},
      {105, {XK_KP_9, XK_KP_Prior}},
      {106, {XK_KP_Multiply}},
      {107, {XK_KP_Add}},
      {108, {XK_KP_Separator}},
      {109, {XK_KP_Subtract}},
      {110, {XK_KP_Decimal, XK_KP_Delete}},
      {111, {XK_KP_Divide}},
      {144, {XK_Num_Lock}},
      {145, {XK_Scroll_Lock}},
      {160, {XK_Shift_L}},
      {161, {XK_Shift_R}},
      {162, {XK_Control_L}},
      {163, {XK_Control_R}},
      {164, {XK_Alt_L, XK_Meta_L}},
      {165, {XK_Alt_R, XK_Meta_R, XK_ISO_Level3_Shift}},
      {186, {XK_semicolon}},
      {187, {XK_equal}},
      {188, {XK_comma}},
      {189, {XK_minus}},
      {190, {XK_period}},
      {191, {XK_slash}},
      {192, {XK_grave}},
      {219, {XK_bracketleft}},
      {220, {XK_backslash}},
      {221, {XK_bracketright}},
      {222, {XK_apostrophe}},
      {226, {XK_less}},
  };
  return table;
}

}  // namespace

std::vector<unsigned long> keysyms_of_virtual_key(std::uint32_t vk) {
  if (vk >= '0' && vk <= '9') return {XK_0 + (vk - '0')};
  // Lower-case keysyms, because the unshifted letter is what a key lists first: 'C' gives XK_a +
  // 2, which is XK_c.
  if (vk >= 'A' && vk <= 'Z') return {XK_a + (vk - 'A')};
  // Code 112 gives XK_F1 and 135 gives XK_F1 + 23, which is F24.
  if (vk >= 112 && vk <= 135) return {XK_F1 + (vk - 112)};
  for (const Named& n : named_keys())
    if (n.vk == vk) return n.keysyms;
  return {};
}

}  // namespace korrin::platform
