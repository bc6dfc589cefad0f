/*
 * Turns X keysyms into virtual-key codes and, by a separate path, into the characters they type.
 * Key codes come first from runs that both numberings hold in the same order (letters, digits,
 * keypad digits, function keys), where an offset is enough, and then from a table of single pairs.
 * The character path needs no table, since the keysyms it accepts carry the code point in their
 * own value. Neither path keeps state.
 */
#include "platform/backend/x11/x11_keymap.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include "platform/input.h"

namespace platform {
namespace backend {

namespace {

struct KeyPair {
  unsigned long keysym;
  UINT vk;
};

// Searched from the top, so a keysym listed twice would only use its first entry. Several keysyms
// may share one code: XK_semicolon and XK_colon both give VK_OEM_1, being one key of the US layout
// without and with Shift.
constexpr KeyPair kKeys[] = {
    {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},
    {XK_Clear, VK_CLEAR},
    {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},
    {XK_Pause, VK_PAUSE},
    {XK_Caps_Lock, VK_CAPITAL},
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
    {XK_Print, VK_SNAPSHOT},
    {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},
    {XK_Super_L, VK_LWIN},
    {XK_Super_R, VK_RWIN},
    {XK_Menu, VK_APPS},
    {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD},
    {XK_KP_Separator, VK_SEPARATOR},
    {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Decimal, VK_DECIMAL},
    {XK_KP_Divide, VK_DIVIDE},
    {XK_Num_Lock, VK_NUMLOCK},
    {XK_Scroll_Lock, VK_SCROLL},
    {XK_Shift_L, VK_LSHIFT},
    {XK_Shift_R, VK_RSHIFT},
    {XK_Control_L, VK_LCONTROL},
    {XK_Control_R, VK_RCONTROL},
    {XK_Alt_L, VK_LMENU},
    {XK_Alt_R, VK_RMENU},
    {XK_Meta_L, VK_LMENU},
    {XK_ISO_Level3_Shift, VK_RMENU},
    {XK_semicolon, VK_OEM_1},
    {XK_colon, VK_OEM_1},
    {XK_equal, VK_OEM_PLUS},
    {XK_plus, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA},
    {XK_less, VK_OEM_COMMA},
    {XK_minus, VK_OEM_MINUS},
    {XK_underscore, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD},
    {XK_greater, VK_OEM_PERIOD},
    {XK_slash, VK_OEM_2},
    {XK_question, VK_OEM_2},
    {XK_grave, VK_OEM_3},
    {XK_asciitilde, VK_OEM_3},
    {XK_dead_grave, VK_OEM_3},
    {XK_bracketleft, VK_OEM_4},
    {XK_braceleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5},
    {XK_bar, VK_OEM_5},
    {XK_bracketright, VK_OEM_6},
    {XK_braceright, VK_OEM_6},
    {XK_apostrophe, VK_OEM_7},
    {XK_quotedbl, VK_OEM_7},
    {XK_dead_acute, VK_OEM_7},
    // The shifted digits of the US layout type with their digit keys.
    {XK_exclam, '1'},
    {XK_at, '2'},
    {XK_numbersign, '3'},
    {XK_dollar, '4'},
    {XK_percent, '5'},
    {XK_asciicircum, '6'},
    {XK_ampersand, '7'},
    {XK_asterisk, '8'},
    {XK_parenleft, '9'},
    {XK_parenright, '0'},
    {XF86XK_AudioMute, VK_VOLUME_MUTE},
    {XF86XK_AudioLowerVolume, VK_VOLUME_DOWN},
    {XF86XK_AudioRaiseVolume, VK_VOLUME_UP},
    {XF86XK_AudioNext, VK_MEDIA_NEXT_TRACK},
    {XF86XK_AudioPrev, VK_MEDIA_PREV_TRACK},
    {XF86XK_AudioStop, VK_MEDIA_STOP},
    {XF86XK_AudioPlay, VK_MEDIA_PLAY_PAUSE},
    {XF86XK_AudioPause, VK_MEDIA_PLAY_PAUSE},
};

}  // namespace

UINT VirtualKeyFromKeysym(unsigned long keysym) {
  // Virtual-key codes of letters are the upper-case ASCII codes: XK_q is 16 past XK_a and gives
  // 'A' + 16, which is 'Q'.
  if (keysym >= XK_a && keysym <= XK_z)
    return static_cast<UINT>('A' + (keysym - XK_a));
  if (keysym >= XK_A && keysym <= XK_Z)
    return static_cast<UINT>('A' + (keysym - XK_A));
  if (keysym >= XK_0 && keysym <= XK_9)
    return static_cast<UINT>('0' + (keysym - XK_0));
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
    return static_cast<UINT>(VK_NUMPAD0 + (keysym - XK_KP_0));
  // XK_F5 is 4 past XK_F1, so it gives VK_F1 + 4, which is VK_F5.
  if (keysym >= XK_F1 && keysym <= XK_F24)
    return static_cast<UINT>(VK_F1 + (keysym - XK_F1));
  for (const KeyPair& pair : kKeys) {
    if (pair.keysym == keysym)
      return pair.vk;
  }
  return 0;
}

wchar_t CharacterFromKeysym(unsigned long keysym) {
  // Keysyms of printable Latin-1 equal their character codes, 0xE9 being e with an acute accent;
  // 0x7F to 0x9F are control codes and stay out.
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
    return static_cast<wchar_t>(keysym);
  // Keysyms 0x01000000 + U name code point U.
  if ((keysym & 0xFF000000ul) == 0x01000000ul)
    return static_cast<wchar_t>(keysym & 0x00FFFFFFul);
  // Keys such as XK_Return (0xFF0D) end here, as do older keysyms like XK_Greek_alpha (0x7E1),
  // whose value is not its code point.
  return 0;
}

}  // namespace backend
}  // namespace platform
