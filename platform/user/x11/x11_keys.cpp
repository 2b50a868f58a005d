// Key symbols to virtual keys and characters for the X11 backend. Depends
// on the key symbol names of X11 (keysym.h, constants only) and
// platform/user/user.h for the VK_* numbers.
#include "platform/user/x11/x11_keys.h"

#include <X11/keysym.h>

#include "platform/user/user.h"

namespace platform::x11 {

namespace {

// Turns X11 key symbols into virtual key numbers and into characters, through two stateless
// lookups that do not call each other. Letters, digits and function keys are computed from runs of
// consecutive symbols; other keys come from a table. Both lookups return 0 when they have no
// answer.
struct KeyVk {
  unsigned long keysym;
  WPARAM vk;
};

// Several symbols may share one virtual key, such as both Shift keys, but each symbol appears
// once, because the search stops at its first match.
constexpr KeyVk kKeyTable[] = {
    {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},
    {XK_Clear, VK_CLEAR},
    {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},
    {XK_Pause, VK_PAUSE},
    {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},
    {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},
    {XK_End, VK_END},
    {XK_Home, VK_HOME},
    {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},
    {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},
    {XK_KP_Prior, VK_PRIOR},
    {XK_KP_Next, VK_NEXT},
    {XK_KP_End, VK_END},
    {XK_KP_Home, VK_HOME},
    {XK_KP_Left, VK_LEFT},
    {XK_KP_Up, VK_UP},
    {XK_KP_Right, VK_RIGHT},
    {XK_KP_Down, VK_DOWN},
    {XK_KP_Insert, VK_INSERT},
    {XK_KP_Delete, VK_DELETE},
    {XK_KP_Begin, VK_CLEAR},
    {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},
    {XK_Meta_L, VK_MENU},
    {XK_Meta_R, VK_MENU},
    {XK_Caps_Lock, VK_CAPITAL},
    {XK_Num_Lock, VK_NUMLOCK},
    {XK_Menu, VK_APPS},
    // Keypad digits and operators with Num Lock on.
    {XK_KP_0, 0x60},
    {XK_KP_1, 0x61},
    {XK_KP_2, 0x62},
    {XK_KP_3, 0x63},
    {XK_KP_4, 0x64},
    {XK_KP_5, 0x65},
    {XK_KP_6, 0x66},
    {XK_KP_7, 0x67},
    {XK_KP_8, 0x68},
    {XK_KP_9, 0x69},
    {XK_KP_Multiply, 0x6A},
    {XK_KP_Add, 0x6B},
    {XK_KP_Subtract, 0x6D},
    {XK_KP_Decimal, 0x6E},
    {XK_KP_Divide, 0x6F},
};

}  // namespace

WPARAM KeysymToVirtualKey(unsigned long ks) {
  // Both letter cases give the capital's code, since a virtual key names the key and not the
  // character: XK_c gives 'A' + 2, which is 'C'.
  if (ks >= XK_a && ks <= XK_z) return 'A' + (ks - XK_a);
  if (ks >= XK_A && ks <= XK_Z) return 'A' + (ks - XK_A);
  if (ks >= XK_0 && ks <= XK_9) return '0' + (ks - XK_0);
  if (ks >= XK_F1 && ks <= XK_F24) return VK_F1 + (ks - XK_F1);
  for (const KeyVk& k : kKeyTable) {
    if (k.keysym == ks) return k.vk;
  }
  return 0;
}

char32_t KeysymToUnicode(unsigned long ks) {
  // Latin-1 symbols equal their code points; the control codes are left out.
  if ((ks >= 0x20 && ks <= 0x7E) || (ks >= 0xA0 && ks <= 0xFF)) return static_cast<char32_t>(ks);
  // A top byte of 0x01 marks a symbol that carries its code point in the low 24 bits: 0x010003B1
  // gives 0x03B1.
  if ((ks & 0xFF000000UL) == 0x01000000UL) return static_cast<char32_t>(ks & 0x00FFFFFFUL);
  if (ks == XK_EuroSign) return 0x20AC;
  return 0;
}

}  // namespace platform::x11
