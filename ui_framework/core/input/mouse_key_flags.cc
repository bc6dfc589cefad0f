/*
 * Reads the keyboard state once and maps the held keys and buttons to MK_ flags through a small
 * table.
 */
#include "ui_framework/core/input/mouse_key_flags.h"

#include "platform/input.h"

namespace velk_ui {

int GetMouseKeyFlags() {
  BYTE keys[256] = {};
  if (!GetKeyboardState(keys))
    return 0;
  struct Flag {
    int key;
    int flag;
  } const kFlags[] = {
      {VK_LBUTTON, MK_LBUTTON},   {VK_RBUTTON, MK_RBUTTON},
      {VK_SHIFT, MK_SHIFT},       {VK_CONTROL, MK_CONTROL},
      {VK_MBUTTON, MK_MBUTTON},   {VK_XBUTTON1, MK_XBUTTON1},
      {VK_XBUTTON2, MK_XBUTTON2},
  };
  int flags = 0;
  for (const Flag& entry : kFlags) {
    // The high bit means held down; the low bit is only a toggle state and is ignored.
    if (keys[entry.key] & 0x80)
      flags |= entry.flag;
  }
  return flags;
}

}  // namespace velk_ui
