/*
 * Turns key presses into a chord value and shows it as text. HandleMessage passes key messages to
 * OnKeyDown, which combines the key with the modifiers held at that moment and hands the result to
 * SetHotKey. That stores the value, rebuilds the text, reports the change and requests a repaint.
 * Releases are consumed without touching the value, so the chord stays once the keys are up.
 */
#include "ui_framework/widgets/hot_key/hot_key.h"

#include "platform/input.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/input/key_event.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/widgets/drawing/picture_drawing.h"

namespace velk_ui {

namespace {

// Keys that edit or confirm elsewhere, and the modifiers themselves: alone
// they make no chord.
bool IsIgnoredKey(UINT key) {
  static const UINT kIgnored[] = {VK_BACK, VK_RETURN, VK_SHIFT, VK_CONTROL,
                                  VK_MENU, VK_ESCAPE, VK_SPACE, VK_DELETE};
  for (UINT ignored : kIgnored) {
    if (key == ignored)
      return true;
  }
  return false;
}

bool KeyHeld(int key) {
  // The high bit means the key is down; the low bit is only the toggle state and is masked out.
  return (GetKeyState(key) & 0x8000) != 0;
}

const int kTextLeft = 3;

}  // namespace

HotKey::HotKey() : focus_text_color_(text_color()) {
  set_tab_stop(true);
  set_focus_on_click(true);
}

HotKey::~HotKey() {
  changed_ = nullptr;
}

bool HotKey::WantsEscapeKey() const {
  return true;
}

const char* HotKey::GetTypeName() const {
  return "HotKey";
}

void HotKey::SetHotKey(uint16_t value) {
  if (value == value_)
    return;
  value_ = value;
  // Value and text are both updated before the handler runs, so it can read either from the box.
  SetText(FormatHotKey(value).c_str());
  if (changed_)
    changed_(this);
  Invalidate(nullptr);
}

std::wstring HotKey::FormatHotKey(uint16_t value) {
  if (!value)
    return std::wstring();
  static const struct {
    uint16_t bit;
    UINT key;
  } kModifiers[] = {
      {kControl, VK_CONTROL}, {kShift, VK_SHIFT}, {kAlt, VK_MENU}};
  std::wstring text;
  // The table's order sets the order of the names, not the bit order: 0x731 reads Ctrl, Shift,
  // Alt, then 1.
  for (const auto& modifier : kModifiers) {
    if (value & modifier.bit)
      text += GetKeyName(modifier.key, false) + L" + ";
  }
  // With modifiers alone the low byte is 0 and adds no name, so 0x200 shows as "Ctrl + ".
  return text + GetKeyName(value & 0xFF, (value & kExtended) != 0);
}

std::wstring HotKey::GetKeyName(UINT virtual_key, bool extended) {
  const UINT scan = MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC);
  wchar_t name[100] = {};
  // GetKeyNameTextW expects the layout of a key message's lParam: scan code from bit 16, extended
  // flag in bit 24. The flag tells the arrow block's Up from the numeric pad's 8.
  const LONG code =
      static_cast<LONG>((scan << 16) | (extended ? 1u << 24 : 0u));
  const int length = GetKeyNameTextW(code, name, 100);
  return length > 0 ? std::wstring(name, length) : std::wstring();
}

bool HotKey::HandleMessage(UINT message,
                           WPARAM wparam,
                           LPARAM lparam,
                           LRESULT* result) {
  // Handled here, so that Alt chords never reach the system menu.
  if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
    *result = 0;
    if (OnKeyDown(KeyEvent(message, wparam, lparam)))
      return true;
  }
  if (message == WM_KEYUP || message == WM_SYSKEYUP) {
    *result = 0;
    if (OnKeyUp(KeyEvent(message, wparam, lparam)))
      return true;
  }
  return Control::HandleMessage(message, wparam, lparam, result);
}

bool HotKey::OnKeyDown(const KeyEvent& event) {
  const UINT code = static_cast<UINT>(event.key_code());
  // A refused key becomes 0 but the held modifiers still count, so Ctrl with Delete gives 0x200.
  const UINT key = IsIgnoredKey(code) ? 0 : code & 0xFF;
  unsigned modifiers = (KeyHeld(VK_SHIFT) ? 1 : 0) |
                       (KeyHeld(VK_CONTROL) ? 2 : 0) |
                       (KeyHeld(VK_MENU) ? 4 : 0);
  // The extended flag describes the key: without one (Delete refused, say)
  // it would make a chord of nothing.
  if (key && event.IsExtendedKey())
    modifiers |= 8;
  // Multiplying by 0x100 moves bits 1, 2, 4 and 8 onto kShift, kControl, kAlt and kExtended:
  // Ctrl+Alt+P is 6 * 0x100 + 0x50 = 0x650. A refused key without modifiers leaves the previous
  // chord in place.
  if (modifiers || key)
    SetHotKey(static_cast<uint16_t>(modifiers * 0x100 + key));
  return true;
}

bool HotKey::OnKeyUp(const KeyEvent&) {
  return true;
}

void HotKey::Paint(Canvas* canvas) {
  const RECT local = GetLocalRect();
  DrawStretchedHorizontally(canvas, background_, local);
  const bool focused = HasFocus();
  if (focused)
    DrawStretchedHorizontally(canvas, focus_picture_, local);
  RECT area = local;
  area.left += kTextLeft;
  DrawTextEx(area, text(), std::wstring(), canvas,
             DT_VCENTER | (centred_ ? DT_CENTER : 0),
             focused ? focus_text_color_ : text_color(), nullptr, 12, 0);
}

void HotKey::ApplySkin(bool layout, SkinItem* item) {
  if (layout && item) {
    // The skin's attribute names, spelled as the skins have them.
    background_ = item->GetPicture("HoyKeyBackground");
    focus_picture_ = item->GetPicture("HoyKeyFocus");
  }
  Control::ApplySkin(layout, item);
}

}  // namespace velk_ui
