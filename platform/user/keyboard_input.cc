// The keyboard: key state tables, key messages to the focus window, and
// TranslateMessage's characters on a US layout (or the international one,
// whose accent keys are dead keys).

#include <array>
#include <atomic>
#include <vector>

#include "platform/hotkey.h"
#include "platform/input.h"
#include "platform/user/input_routing.h"
#include "platform/user/window_geometry.h"

namespace platform {
namespace user {

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

// One key of the layout. Bit 0x100 of `scan` marks an extended key, whose code is otherwise the
// low byte: Enter is 0x1C, Right is 0x14D. A `normal` of 0 means that the key makes no character.
// Searches take the first match, so the order of the table matters where entries share a scan
// code, as VK_SHIFT and VK_LSHIFT do.
struct KeyInfo {
  UINT vk;
  WORD scan;
  wchar_t normal;
  wchar_t shifted;
  const wchar_t* name;
};

// The US layout's character keys, then the others with scan codes.
const KeyInfo kKeys[] = {
    {'1', 0x02, L'1', L'!', L"1"},
    {'2', 0x03, L'2', L'@', L"2"},
    {'3', 0x04, L'3', L'#', L"3"},
    {'4', 0x05, L'4', L'$', L"4"},
    {'5', 0x06, L'5', L'%', L"5"},
    {'6', 0x07, L'6', L'^', L"6"},
    {'7', 0x08, L'7', L'&', L"7"},
    {'8', 0x09, L'8', L'*', L"8"},
    {'9', 0x0A, L'9', L'(', L"9"},
    {'0', 0x0B, L'0', L')', L"0"},
    {VK_OEM_MINUS, 0x0C, L'-', L'_', L"-"},
    {VK_OEM_PLUS, 0x0D, L'=', L'+', L"="},
    {'Q', 0x10, L'q', L'Q', L"Q"},
    {'W', 0x11, L'w', L'W', L"W"},
    {'E', 0x12, L'e', L'E', L"E"},
    {'R', 0x13, L'r', L'R', L"R"},
    {'T', 0x14, L't', L'T', L"T"},
    {'Y', 0x15, L'y', L'Y', L"Y"},
    {'U', 0x16, L'u', L'U', L"U"},
    {'I', 0x17, L'i', L'I', L"I"},
    {'O', 0x18, L'o', L'O', L"O"},
    {'P', 0x19, L'p', L'P', L"P"},
    {VK_OEM_4, 0x1A, L'[', L'{', L"["},
    {VK_OEM_6, 0x1B, L']', L'}', L"]"},
    {'A', 0x1E, L'a', L'A', L"A"},
    {'S', 0x1F, L's', L'S', L"S"},
    {'D', 0x20, L'd', L'D', L"D"},
    {'F', 0x21, L'f', L'F', L"F"},
    {'G', 0x22, L'g', L'G', L"G"},
    {'H', 0x23, L'h', L'H', L"H"},
    {'J', 0x24, L'j', L'J', L"J"},
    {'K', 0x25, L'k', L'K', L"K"},
    {'L', 0x26, L'l', L'L', L"L"},
    {VK_OEM_1, 0x27, L';', L':', L";"},
    {VK_OEM_7, 0x28, L'\'', L'"', L"'"},
    {VK_OEM_3, 0x29, L'`', L'~', L"`"},
    {VK_OEM_5, 0x2B, L'\\', L'|', L"\\"},
    {'Z', 0x2C, L'z', L'Z', L"Z"},
    {'X', 0x2D, L'x', L'X', L"X"},
    {'C', 0x2E, L'c', L'C', L"C"},
    {'V', 0x2F, L'v', L'V', L"V"},
    {'B', 0x30, L'b', L'B', L"B"},
    {'N', 0x31, L'n', L'N', L"N"},
    {'M', 0x32, L'm', L'M', L"M"},
    {VK_OEM_COMMA, 0x33, L',', L'<', L","},
    {VK_OEM_PERIOD, 0x34, L'.', L'>', L"."},
    {VK_OEM_2, 0x35, L'/', L'?', L"/"},
    {VK_SPACE, 0x39, L' ', L' ', L"Space"},
    {VK_RETURN, 0x1C, L'\r', L'\r', L"Enter"},
    {VK_TAB, 0x0F, L'\t', L'\t', L"Tab"},
    {VK_BACK, 0x0E, 0x08, 0x08, L"Backspace"},
    {VK_ESCAPE, 0x01, 0x1B, 0x1B, L"Esc"},
    {VK_MULTIPLY, 0x37, L'*', L'*', L"Num *"},
    {VK_SUBTRACT, 0x4A, L'-', L'-', L"Num -"},
    {VK_ADD, 0x4E, L'+', L'+', L"Num +"},
    {VK_DECIMAL, 0x53, L'.', L'.', L"Num Del"},
    {VK_DIVIDE, 0x135, L'/', L'/', L"Num /"},
    {VK_NUMPAD0, 0x52, L'0', L'0', L"Num 0"},
    {VK_NUMPAD0 + 1, 0x4F, L'1', L'1', L"Num 1"},
    {VK_NUMPAD0 + 2, 0x50, L'2', L'2', L"Num 2"},
    {VK_NUMPAD0 + 3, 0x51, L'3', L'3', L"Num 3"},
    {VK_NUMPAD0 + 4, 0x4B, L'4', L'4', L"Num 4"},
    {VK_NUMPAD0 + 5, 0x4C, L'5', L'5', L"Num 5"},
    {VK_NUMPAD0 + 6, 0x4D, L'6', L'6', L"Num 6"},
    {VK_NUMPAD0 + 7, 0x47, L'7', L'7', L"Num 7"},
    {VK_NUMPAD0 + 8, 0x48, L'8', L'8', L"Num 8"},
    {VK_NUMPAD0 + 9, 0x49, L'9', L'9', L"Num 9"},
    {VK_SHIFT, 0x2A, 0, 0, L"Shift"},
    {VK_LSHIFT, 0x2A, 0, 0, L"Shift"},
    {VK_RSHIFT, 0x36, 0, 0, L"Right Shift"},
    {VK_CONTROL, 0x1D, 0, 0, L"Ctrl"},
    {VK_LCONTROL, 0x1D, 0, 0, L"Ctrl"},
    {VK_RCONTROL, 0x11D, 0, 0, L"Right Ctrl"},
    {VK_MENU, 0x38, 0, 0, L"Alt"},
    {VK_LMENU, 0x38, 0, 0, L"Alt"},
    {VK_RMENU, 0x138, 0, 0, L"Right Alt"},
    {VK_CAPITAL, 0x3A, 0, 0, L"Caps Lock"},
    {VK_F1, 0x3B, 0, 0, L"F1"},
    {VK_F1 + 1, 0x3C, 0, 0, L"F2"},
    {VK_F1 + 2, 0x3D, 0, 0, L"F3"},
    {VK_F4, 0x3E, 0, 0, L"F4"},
    {VK_F1 + 4, 0x3F, 0, 0, L"F5"},
    {VK_F1 + 5, 0x40, 0, 0, L"F6"},
    {VK_F1 + 6, 0x41, 0, 0, L"F7"},
    {VK_F1 + 7, 0x42, 0, 0, L"F8"},
    {VK_F1 + 8, 0x43, 0, 0, L"F9"},
    {VK_F10, 0x44, 0, 0, L"F10"},
    {VK_F1 + 10, 0x57, 0, 0, L"F11"},
    {VK_F12, 0x58, 0, 0, L"F12"},
    {VK_HOME, 0x147, 0, 0, L"Home"},
    {VK_UP, 0x148, 0, 0, L"Up"},
    {VK_PRIOR, 0x149, 0, 0, L"Page Up"},
    {VK_LEFT, 0x14B, 0, 0, L"Left"},
    {VK_RIGHT, 0x14D, 0, 0, L"Right"},
    {VK_END, 0x14F, 0, 0, L"End"},
    {VK_DOWN, 0x150, 0, 0, L"Down"},
    {VK_NEXT, 0x151, 0, 0, L"Page Down"},
    {VK_INSERT, 0x152, 0, 0, L"Insert"},
    {VK_DELETE, 0x153, 0, 0, L"Delete"},
    {VK_LWIN, 0x15B, 0, 0, L"Left Windows"},
    {VK_RWIN, 0x15C, 0, 0, L"Right Windows"},
    {VK_APPS, 0x15D, 0, 0, L"Application"},
    {VK_NUMLOCK, 0x145, 0, 0, L"Num Lock"},
    {VK_SCROLL, 0x46, 0, 0, L"Scroll Lock"},
    {VK_PAUSE, 0x45, 0, 0, L"Pause"},
};

// Null for a key the table does not list, such as a mouse button; callers then go on without a
// scan code or character.
const KeyInfo* FindKey(UINT vk) {
  for (const KeyInfo& key : kKeys) {
    if (key.vk == vk)
      return &key;
  }
  return nullptr;
}

// Accents of the international layout: the dead key, its character and
// what it makes of the letters it combines with.
struct DeadKey {
  UINT vk;
  bool shifted;
  wchar_t accent;
  // `from` and `to` run in parallel: the letter at one index becomes the accented letter at the
  // same index in the other. Loops stop at the end of `from`, so `to` must be at least as long.
  const wchar_t* from;
  const wchar_t* to;
};

// Looked up by key and shift state together, since one key can carry two accents: VK_OEM_7 gives
// the acute alone and the diaeresis with Shift.
const DeadKey kDeadKeys[] = {
    {VK_OEM_7, false, L'\'', L"aeiouyAEIOUYcC", L"áéíóúýÁÉÍÓÚÝçÇ"},
    {VK_OEM_7, true, L'"', L"aeiouyAEIOU", L"äëïöüÿÄËÏÖÜ"},
    {VK_OEM_3, false, L'`', L"aeiouAEIOU", L"àèìòùÀÈÌÒÙ"},
    {VK_OEM_3, true, L'~', L"anoANO", L"ãñõÃÑÕ"},
    {'6', true, L'^', L"aeiouAEIOU", L"âêîôûÂÊÎÔÛ"},
};

// Atomic because it is read without UserLock(), for instance by MapVirtualKeyW.
std::atomic<bool> g_international{false};

// 0x80 down, 0x01 toggled; async_pressed: pressed since the last
// GetAsyncKeyState. Under UserLock().
std::array<BYTE, 256>& AsyncKeys() {
  // Allocated once and not deleted, so the table can still be used by code that runs while static
  // objects are destroyed at exit.
  static auto* keys = new std::array<BYTE, 256>();
  return *keys;
}
std::array<BYTE, 256>& AsyncPressed() {
  static auto* keys = new std::array<BYTE, 256>();
  return *keys;
}
// The state as of the last input message retrieved.
std::array<BYTE, 256>& SyncKeys() {
  // Changes only through NoteRetrievedInput(), so it can lag behind AsyncKeys(): a thread working
  // through queued input sees the keys as they were at the message it is handling.
  static auto* keys = new std::array<BYTE, 256>();
  return *keys;
}
// The dead key waiting for its letter (TranslateMessage), or null.
const DeadKey*& PendingDead() {
  // Points into kDeadKeys, so nothing has to be freed. The function returns a reference, through
  // which callers also set and clear it; they hold UserLock() while doing so.
  static const DeadKey* pending = nullptr;
  return pending;
}

// The generic key of a left or right one.
UINT Generic(UINT vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
      return VK_MENU;
  }
  return vk;
}

// Changes one key in either table and keeps the sided and generic modifier keys in step:
// VK_RCONTROL also sets VK_CONTROL, and VK_CONTROL also sets VK_LCONTROL. The caller holds
// UserLock().
void ApplyKey(std::array<BYTE, 256>& keys, UINT vk, bool down) {
  vk &= 0xFF;
  // The toggle flips only on the change from up to down, so auto-repeat of a held key does not
  // flip it again. From 0x00, a press gives 0x81 and the release 0x01; the next press gives 0x80
  // and its release 0x00.
  if (down && !(keys[vk] & 0x80) && vk == VK_CAPITAL)
    keys[vk] ^= 0x01;
  keys[vk] = static_cast<BYTE>(down ? keys[vk] | 0x80 : keys[vk] & ~0x80);
  UINT generic = Generic(vk);
  if (generic != vk) {
    keys[generic] =
        static_cast<BYTE>(down ? keys[generic] | 0x80 : keys[generic] & ~0x80);
  } else if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
    // A generic key names the left one.
    UINT left = vk == VK_SHIFT     ? VK_LSHIFT
                : vk == VK_CONTROL ? VK_LCONTROL
                                   : VK_LMENU;
    keys[left] =
        static_cast<BYTE>(down ? keys[left] | 0x80 : keys[left] & ~0x80);
  }
}

bool Down(const std::array<BYTE, 256>& keys, UINT vk) {
  return (keys[vk & 0xFF] & 0x80) != 0;
}

// The character a key makes with the given state, 0 for none.
wchar_t CharOf(const KeyInfo& key, const std::array<BYTE, 256>& keys) {
  bool shift = Down(keys, VK_SHIFT);
  bool caps = (keys[VK_CAPITAL] & 0x01) != 0;
  bool letter = key.vk >= 'A' && key.vk <= 'Z';
  // Ctrl alone makes control characters, and Ctrl with Alt falls through to the ordinary ones.
  if (Down(keys, VK_CONTROL) && !Down(keys, VK_MENU)) {
    // Ctrl+A gives 1 and Ctrl+Z gives 26, whatever Shift and Caps Lock say.
    if (letter)
      return static_cast<wchar_t>(key.vk - 'A' + 1);
    switch (key.vk) {
      case VK_OEM_4:
        return 0x1B;
      case VK_OEM_5:
        return 0x1C;
      case VK_OEM_6:
        return 0x1D;
      case VK_BACK:
        return 0x7F;
      case VK_RETURN:
        return 0x0A;
      case VK_SPACE:
        return L' ';
    }
    return 0;
  }
  // Caps Lock reverses Shift for letters only: with it on, Shift+A gives 'a', while Shift+1 still
  // gives '!'.
  if (letter && caps)
    shift = !shift;
  return shift ? key.shifted : key.normal;
}

// Null on the plain US layout, which makes every caller treat the key as an ordinary one.
const DeadKey* DeadKeyOf(UINT vk, bool shifted) {
  if (!g_international.load())
    return nullptr;
  for (const DeadKey& dead : kDeadKeys) {
    if (dead.vk == vk && dead.shifted == shifted)
      return &dead;
  }
  return nullptr;
}

// The buttons a client mouse message's MK_ flags tell.
struct MouseButtonFlag {
  UINT vk;
  WPARAM flag;
};
constexpr MouseButtonFlag kMouseButtonFlags[] = {
    {VK_LBUTTON, MK_LBUTTON},   {VK_RBUTTON, MK_RBUTTON},
    {VK_MBUTTON, MK_MBUTTON},   {VK_XBUTTON1, MK_XBUTTON1},
    {VK_XBUTTON2, MK_XBUTTON2},
};

// A button's own client messages (the X buttons share theirs; the message
// says which).
struct MouseButtonMessages {
  UINT vk;
  UINT down, up, double_click;
};
// There is one row for both X buttons; NoteRetrievedInput() swaps in VK_XBUTTON2 when the message
// names it.
constexpr MouseButtonMessages kMouseButtonMessages[] = {
    {VK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
    {VK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
    {VK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK},
    {VK_XBUTTON1, WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK},
};

// MOD_* of the modifier keys down now; the user lock is held.
UINT HeldModifiers() {
  const std::array<BYTE, 256>& keys = AsyncKeys();
  UINT modifiers = 0;
  if (Down(keys, VK_MENU))
    modifiers |= MOD_ALT;
  if (Down(keys, VK_CONTROL))
    modifiers |= MOD_CONTROL;
  if (Down(keys, VK_SHIFT))
    modifiers |= MOD_SHIFT;
  if (Down(keys, VK_LWIN) || Down(keys, VK_RWIN))
    modifiers |= MOD_WIN;
  return modifiers;
}

// Covers the generic and the sided codes, because RouteKey() may be given either. Such keys do not
// trigger a hot key themselves; they only count as its modifiers.
bool IsModifierKey(UINT vk) {
  switch (vk) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
      return true;
  }
  return false;
}

}  // namespace

bool AsyncKeyDown(int vk) {
  Hold hold(UserLock());
  return Down(AsyncKeys(), static_cast<UINT>(vk));
}

// Changes the state without posting a message. The press is also remembered apart from the state,
// so GetAsyncKeyState can report a key that is already up again.
void SetAsyncKey(int vk, bool down) {
  Hold hold(UserLock());
  if (down)
    AsyncPressed()[static_cast<UINT>(vk) & 0xFF] = 1;
  ApplyKey(AsyncKeys(), static_cast<UINT>(vk), down);
}

// Brings the retrieved state up to date with a message being taken from the queue. It has to run
// before the message is translated or handled, since TranslateMessage and GetKeyState read the
// table it changes.
void NoteRetrievedInput(const MSG& msg) {
  UINT m = msg.message;
  Hold hold(UserLock());
  // The character messages lie between the key messages in number, but their wParam is a
  // character. Taken as a key code, it would mark an unrelated key.
  if (m >= WM_KEYDOWN && m <= WM_SYSKEYUP && m != WM_CHAR && m != WM_DEADCHAR &&
      m != WM_SYSCHAR) {
    bool down = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    ApplyKey(SyncKeys(), static_cast<UINT>(msg.wParam), down);
    return;
  }
  std::array<BYTE, 256>& keys = SyncKeys();
  if ((m >= WM_LBUTTONDOWN && m <= WM_MBUTTONDBLCLK) ||
      (m >= WM_XBUTTONDOWN && m <= WM_XBUTTONDBLCLK) || m == WM_MOUSEMOVE) {
    // Client mouse messages carry the buttons as they were when the message
    // was made: the buttons may have changed again since (a release routed
    // behind a move still queued).
    const WPARAM flags = LOWORD(msg.wParam);
    for (const MouseButtonFlag& button : kMouseButtonFlags)
      ApplyKey(keys, button.vk, (flags & button.flag) != 0);
    // A button's own message says it, whatever its flags.
    for (const MouseButtonMessages& button : kMouseButtonMessages) {
      UINT vk = button.vk;
      // Without this, a press of the second X button would be recorded as one of the first.
      if (vk == VK_XBUTTON1 && HIWORD(msg.wParam) == XBUTTON2)
        vk = VK_XBUTTON2;
      if (m == button.down || m == button.double_click)
        ApplyKey(keys, vk, true);
      else if (m == button.up)
        ApplyKey(keys, vk, false);
    }
    return;
  }
  if (m >= WM_NCLBUTTONDOWN && m <= WM_NCXBUTTONDBLCLK) {
    // Non-client messages carry a hit-test code, not the buttons.
    for (const MouseButtonFlag& button : kMouseButtonFlags)
      ApplyKey(keys, button.vk, Down(AsyncKeys(), button.vk));
  }
}

// Records a key change and posts the matching key message to the focus window, or to the active
// window when none has the focus. True also covers input that a hot key took or that has no window
// to go to; false means that posting failed.
bool RouteKey(UINT vk, bool down, bool system_hot_keys) {
  vk &= 0xFF;
  const KeyInfo* info = FindKey(vk);
  bool was_down, alt, ctrl;
  UINT modifiers;
  HWND target;
  bool no_focus;
  {
    Hold hold(UserLock());
    // Read before ApplyKey() overwrites it: a press of a key already down is a repeat, which the
    // message reports in bit 30.
    was_down = Down(AsyncKeys(), vk);
    if (down)
      AsyncPressed()[vk] = 1;
    ApplyKey(AsyncKeys(), vk, down);
    // Read after the change, so pressing Alt counts as Alt held but releasing it does not. The
    // tests on `vk` below make the release a system key all the same.
    alt = Down(AsyncKeys(), VK_MENU);
    ctrl = Down(AsyncKeys(), VK_CONTROL);
    modifiers = HeldModifiers();
    InputState& input = Input();
    no_focus = !input.focus;
    target = input.focus ? input.focus : input.active;
  }
  // Where this layer is the whole desktop, a registered combination is
  // taken before any window sees the press, as a desktop's grab takes it.
  if (system_hot_keys && down && !IsModifierKey(vk) &&
      RouteHotKey(modifiers, Generic(vk)))
    return true;
  // The key state is already recorded, so GetAsyncKeyState sees the key even though no window gets
  // a message.
  if (!target)
    return true;
  // Alt combinations (and F10, and keys while no window has the focus)
  // are system keys; Ctrl+Alt is not.
  bool sys = (alt && !ctrl) || vk == VK_F10 || no_focus ||
             (vk == VK_MENU && !ctrl) ||
             ((vk == VK_LMENU || vk == VK_RMENU) && !ctrl);
  if (!down && (vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU) && !ctrl)
    sys = true;
  // Alt+F arrives as WM_SYSKEYDOWN, Ctrl+Alt+F as WM_KEYDOWN if a window has the focus.
  UINT message = sys ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP)
                     : (down ? WM_KEYDOWN : WM_KEYUP);
  WORD scan = info ? info->scan : 0;
  // Pressing Right (scan 0x14D) gives 0x014D0001: repeat count 1, the scan code's low byte in bits
  // 16 to 23, and the extended flag in bit 24. Its release adds bits 30 and 31, which makes
  // 0xC14D0001.
  LPARAM lparam = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
  if (scan & 0x100)
    lparam |= 1 << 24;
  if (alt && sys)
    lparam |= 1 << 29;
  if (was_down)
    lparam |= 1 << 30;
  if (!down)
    lparam |= static_cast<LPARAM>(1u << 31) | (1 << 30);
  // Windows are told the generic key: Right Ctrl arrives as VK_CONTROL, and only the extended bit
  // tells it from the left one.
  UINT generic = Generic(vk);
  POINT pt;
  {
    Hold hold(UserLock());
    pt = Input().cursor;
  }
  return PostInputAt(target, message, generic, lparam, pt) != FALSE;
}

// Posts the characters straight to the window as WM_CHAR, without key messages or any change of
// key state. The target is chosen once, so the whole text goes to the same window even if the
// focus moves meanwhile. A failed post ends the loop, and the characters before it stay posted.
bool RouteChars(const std::wstring& text) {
  HWND target;
  POINT pt;
  {
    Hold hold(UserLock());
    InputState& input = Input();
    target = input.focus ? input.focus : input.active;
    pt = input.cursor;
  }
  if (!target)
    return true;
  for (wchar_t ch : text) {
    if (!PostInputAt(target, WM_CHAR, static_cast<WPARAM>(ch), 1, pt))
      return false;
  }
  return true;
}

// An unknown name returns false and leaves the current layout as it was.
bool SetKeyboardLayout(const std::string& name) {
  if (name == "us") {
    g_international.store(false);
    return true;
  }
  if (name == "us-intl") {
    g_international.store(true);
    return true;
  }
  return false;
}

namespace {

// A key to press and release, with Shift held around it or not.
struct Stroke {
  UINT vk;
  bool shift;
};

// How a person types |ch|: one or two strokes (a dead key first).
bool StrokesFor(wchar_t ch, bool caps, std::vector<Stroke>* out) {
  // The plain keys are searched before the accents, so each character that has a key of its own is
  // typed with it. Strokes are appended to `out`, which may already hold those of earlier
  // characters.
  for (const KeyInfo& key : kKeys) {
    if (key.vk >= VK_NUMPAD0 && key.vk <= VK_DIVIDE)
      continue;  // The main keys type these.
    bool letter = key.vk >= 'A' && key.vk <= 'Z';
    for (bool shifted : {false, true}) {
      wchar_t made = shifted ? key.shifted : key.normal;
      if (!made || made != ch)
        continue;
      // On the international layout an apostrophe becomes VK_OEM_7 and then a space, which
      // TranslateMessage() turns into the bare accent.
      if (DeadKeyOf(key.vk, shifted)) {
        // A dead key's own character: the key, then a space.
        out->push_back({key.vk, shifted});
        out->push_back({VK_SPACE, false});
        return true;
      }
      // With Caps Lock on, 'a' needs Shift and 'A' does not, the reverse of what CharOf() does
      // with the key.
      out->push_back({key.vk, letter && caps ? !shifted : shifted});
      return true;
    }
  }
  if (g_international.load()) {
    for (const DeadKey& dead : kDeadKeys) {
      for (size_t i = 0; dead.from[i]; ++i) {
        if (dead.to[i] != ch)
          continue;
        // The letter is looked up by the same function, so Caps Lock is allowed for there too. For
        // 'Ñ' this gives VK_OEM_3 with Shift, then N with Shift, or N without it when Caps Lock is
        // on.
        std::vector<Stroke> base;
        if (!StrokesFor(dead.from[i], caps, &base) || base.size() != 1)
          return false;
        out->push_back({dead.vk, dead.shifted});
        out->push_back(base[0]);
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// Types text as key presses, so windows see key messages and make the characters themselves. All
// strokes are worked out before the first is sent: a text with one character the layout cannot
// make is refused whole, with nothing typed.
bool TypeText(const std::wstring& text) {
  bool caps;
  {
    Hold hold(UserLock());
    caps = (AsyncKeys()[VK_CAPITAL] & 0x01) != 0;
  }
  std::vector<Stroke> strokes;
  for (wchar_t ch : text) {
    // The table knows Enter as '\r', so a line feed is typed as the Enter key.
    if (ch == L'\n')
      ch = L'\r';
    if (!StrokesFor(ch, caps, &strokes)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
  }
  for (const Stroke& stroke : strokes) {
    // Shift goes down before the key and up after it. The messages are retrieved in that order, so
    // the retrieved state shows Shift when the key is translated.
    if (stroke.shift)
      RouteKey(VK_LSHIFT, true);
    RouteKey(stroke.vk, true);
    RouteKey(stroke.vk, false);
    if (stroke.shift)
      RouteKey(VK_LSHIFT, false);
  }
  return true;
}

}  // namespace user
}  // namespace platform

using platform::user::UserLock;

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

}  // namespace

extern "C" {

// Turns a retrieved key press into a character message for the same window. It works from the
// state as of the last retrieved input, so it belongs right after the retrieval of `lpMsg`. True
// means that the message was a key message, not that a character was made.
BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
  if (!lpMsg)
    return FALSE;
  UINT msg = lpMsg->message;
  if (msg != WM_KEYDOWN && msg != WM_KEYUP && msg != WM_SYSKEYDOWN &&
      msg != WM_SYSKEYUP)
    return FALSE;
  if (msg == WM_KEYUP || msg == WM_SYSKEYUP)
    return TRUE;
  const platform::user::KeyInfo* key =
      platform::user::FindKey(static_cast<UINT>(lpMsg->wParam));
  // Leaves before the pending accent is touched: pressing Shift between a dead key and its letter
  // must not lose the accent.
  if (!key || !key->normal)
    return TRUE;
  wchar_t ch;
  bool shifted;
  const platform::user::DeadKey* pending;
  {
    Hold hold(UserLock());
    const std::array<BYTE, 256>& keys = platform::user::SyncKeys();
    ch = platform::user::CharOf(*key, keys);
    shifted = platform::user::Down(keys, VK_SHIFT);
    pending = platform::user::PendingDead();
    // Cleared on each press that gets this far, so an accent applies to the next character key at
    // most. The pointer taken above carries it through the rest of the call.
    platform::user::PendingDead() = nullptr;
  }
  if (!ch)
    return TRUE;
  bool sys = msg == WM_SYSKEYDOWN;
  UINT char_msg = sys ? WM_SYSCHAR : WM_CHAR;
  // System keys do not start an accent: with Alt held, the key sends its own character as
  // WM_SYSCHAR.
  const platform::user::DeadKey* dead =
      sys ? nullptr
          : platform::user::DeadKeyOf(static_cast<UINT>(lpMsg->wParam),
                                      shifted);
  // A dead key pressed while another is pending does not start a new accent. It goes on below as a
  // plain character, so pressing the acute twice gives two of them.
  if (dead && !pending) {
    {
      Hold hold(UserLock());
      platform::user::PendingDead() = dead;
    }
    PostMessageW(lpMsg->hwnd, WM_DEADCHAR, dead->accent, lpMsg->lParam);
    return TRUE;
  }
  // After the acute, 'e' gives one WM_CHAR with 'é', while 'x' gives the accent and then 'x'. A
  // system key drops the pending accent without sending it.
  if (pending && !sys) {
    for (size_t i = 0; pending->from[i]; ++i) {
      if (pending->from[i] == ch) {
        PostMessageW(lpMsg->hwnd, WM_CHAR, pending->to[i], lpMsg->lParam);
        return TRUE;
      }
    }
    // No accented form: the accent, then the character itself (a space
    // gives only the accent).
    PostMessageW(lpMsg->hwnd, WM_CHAR, pending->accent, lpMsg->lParam);
    if (ch == L' ')
      return TRUE;
  }
  PostMessageW(lpMsg->hwnd, char_msg, ch, lpMsg->lParam);
  return TRUE;
}

SHORT WINAPI GetKeyState(int nVirtKey) {
  Hold hold(UserLock());
  BYTE state = platform::user::SyncKeys()[static_cast<UINT>(nVirtKey) & 0xFF];
  // The top bit makes the SHORT negative while the key is down, and the lowest bit carries the
  // toggle, as for Caps Lock.
  SHORT result = static_cast<SHORT>((state & 0x80) ? 0x8000 : 0);
  return static_cast<SHORT>(result | (state & 0x01));
}

// Reads the state as routed, even if the matching messages are still queued. The lowest bit
// reports a press since the last call for this key, not a toggle.
SHORT WINAPI GetAsyncKeyState(int vKey) {
  Hold hold(UserLock());
  UINT vk = static_cast<UINT>(vKey) & 0xFF;
  BYTE state = platform::user::AsyncKeys()[vk];
  BYTE pressed = platform::user::AsyncPressed()[vk];
  // Reading uses up the mark, for all threads: a second call without a new press returns the bit
  // as 0.
  platform::user::AsyncPressed()[vk] = 0;
  return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (pressed ? 1 : 0));
}

BOOL WINAPI GetKeyboardState(PBYTE lpKeyState) {
  if (!lpKeyState) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Held for the whole copy, so the 256 bytes show one moment and not a mixture of two.
  Hold hold(UserLock());
  const std::array<BYTE, 256>& keys = platform::user::SyncKeys();
  for (size_t i = 0; i < keys.size(); ++i)
    lpKeyState[i] = keys[i];
  return TRUE;
}

UINT WINAPI MapVirtualKeyW(UINT uCode, UINT uMapType) {
  switch (uMapType) {
    case MAPVK_VK_TO_VSC: {
      const platform::user::KeyInfo* key = platform::user::FindKey(uCode);
      // The extended bit is cut off, so VK_RIGHT gives 0x4D, the same as VK_NUMPAD0 + 6.
      return key ? key->scan & 0xFF : 0;
    }
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX:
      for (const platform::user::KeyInfo& key : platform::user::kKeys) {
        // Only keys without the extended bit can match: 0x35 finds the main slash key, not the
        // numeric keypad's, which is 0x135.
        if ((key.scan & 0xFF) == uCode && !(key.scan & 0x100)) {
          if (uMapType == MAPVK_VSC_TO_VK)
            return platform::user::Generic(key.vk);
          return key.vk == VK_SHIFT ? VK_LSHIFT : key.vk;
        }
      }
      return 0;
    case MAPVK_VK_TO_CHAR: {
      const platform::user::KeyInfo* key = platform::user::FindKey(uCode);
      if (!key || !key->normal)
        return 0;
      // Letters are reported in upper case and other keys by their unshifted character: 'A' gives
      // L'A', VK_OEM_2 gives L'/'.
      wchar_t ch =
          (key->vk >= 'A' && key->vk <= 'Z') ? key->shifted : key->normal;
      // Dead keys have the top bit set.
      if (platform::user::DeadKeyOf(key->vk, false))
        return 0x80000000u | ch;
      return ch;
    }
  }
  return 0;
}

int WINAPI GetKeyNameTextW(LONG lParam, LPWSTR lpString, int cchSize) {
  if (!lpString || cchSize <= 0)
    return 0;
  // Takes lParam as a key message carries it: the scan code in bits 16 to 23 and the extended flag
  // in bit 24. 0x014D0000 gives "Right", and without the flag 0x004D0000 gives "Num 6".
  UINT scan = (static_cast<UINT>(lParam) >> 16) & 0xFF;
  bool extended = (lParam >> 24) & 1;
  for (const platform::user::KeyInfo& key : platform::user::kKeys) {
    if ((key.scan & 0xFF) == scan && ((key.scan & 0x100) != 0) == extended)
      return platform::user::CopyTextToBuffer(key.name, lpString, cchSize);
  }
  // An unknown key leaves an empty string, so the caller's buffer is terminated on this path too.
  lpString[0] = 0;
  return 0;
}

}  // extern "C"
