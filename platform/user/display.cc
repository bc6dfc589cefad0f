// Monitors, metrics, system parameters and colours, cursors, the caret and
// the recorded input method calls.

#include <algorithm>
#include <map>
#include <memory>

#include "platform/backend/window_backend.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/user/monitors.h"
#include "platform/user/window_geometry.h"
#include "platform/window_manager.h"

namespace platform {
namespace user {

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

// Tells the backend that composition happens at |point| of |hwnd|'s client
// area; backends place input methods per top-level window. Called without
// UserLock(), which the geometry calls take.
void PlaceComposition(HWND hwnd, POINT point) {
  // Both positions are taken in screen coordinates and subtracted, so the result counts from the
  // root's outer corner, frame included. A point at (215,145) on screen with the root at (200,100)
  // gives (15,45). If any lookup fails, the backend is not told.
  HWND root = GetAncestor(hwnd, GA_ROOT);
  RECT rect;
  if (!root || !ClientToScreen(hwnd, &point) || !GetWindowRect(root, &rect))
    return;
  backend::CurrentWindowBackend().CompositionMoved(
      root, {point.x - rect.left, point.y - rect.top});
}

// Monitor handles: small numbers outside the handle table's values.
HMONITOR MonitorHandle(size_t index) {
  // The base is not zero, so the first monitor's handle differs from null.
  return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(0x20001 + index));
}

// Reverses MonitorHandle() and checks the handle against the current number of monitors, which may
// have shrunk since it was given out. With two monitors, 0x20001 and 0x20002 pass and 0x20003 is
// refused.
bool MonitorIndex(HMONITOR monitor, size_t count, size_t* index) {
  auto value = reinterpret_cast<uintptr_t>(monitor);
  if (value < 0x20001 || value >= 0x20001 + count)
    return false;
  *index = value - 0x20001;
  return true;
}

int64_t Overlap(const RECT& a, const RECT& b) {
  int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
  int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  // Both sides must be positive: rectangles apart in both directions give two negative lengths,
  // whose product would look like a real overlap.
  return w > 0 && h > 0 ? w * h : 0;
}

int64_t DistanceSquared(const RECT& r, POINT pt) {
  int64_t dx = pt.x < r.left     ? r.left - pt.x
               : pt.x >= r.right ? pt.x - r.right + 1
                                 : 0;
  int64_t dy = pt.y < r.top       ? r.top - pt.y
               : pt.y >= r.bottom ? pt.y - r.bottom + 1
                                  : 0;
  return dx * dx + dy * dy;
}

// Serves both the line and the character query of SystemParametersInfoW.
int g_wheel_lines = 3;
DWORD g_foreground_lock_timeout = 200000;

// There is one caret for all windows, guarded by UserLock(). An empty hwnd means that no caret
// exists.
struct Caret {
  HWND hwnd = nullptr;
  int width = 0;
  int height = 0;
  POINT pos = {0, 0};
  // The caret counts as shown only at 0. HideCaret() calls add up: one call after creation makes
  // it 2, and two ShowCaret() calls are then needed.
  int hide_count = 1;  // Created hidden.
};
Caret& TheCaret() {
  // Allocated once and never freed, so no destructor runs at exit while other code might still use
  // it.
  static auto* caret = new Caret();
  return *caret;
}

}  // namespace

// The backend is asked anew on each call, so two calls can return different lists. Callers treat
// entry 0 as the primary monitor and read it without checking, which is why the list must not be
// empty.
std::vector<MonitorRecord> CurrentMonitors() {
  std::vector<MonitorRecord> monitors;
  for (const backend::MonitorDescription& m :
       backend::CurrentWindowBackend().Monitors())
    monitors.push_back({m.monitor, m.work});
  if (monitors.empty())
    monitors.push_back({{0, 0, 1920, 1080}, {0, 0, 1920, 1040}});
  return monitors;
}

// The largest overlap wins; if nothing overlaps, the monitor closest to the rectangle's centre
// does. Ties keep the lower index. The list must have at least one entry for the result to be a
// valid index.
size_t NearestMonitor(const std::vector<MonitorRecord>& monitors,
                      const RECT& rect) {
  size_t best = 0;
  int64_t best_overlap = -1;
  for (size_t i = 0; i < monitors.size(); ++i) {
    int64_t overlap = Overlap(monitors[i].monitor, rect);
    if (overlap > best_overlap) {
      best_overlap = overlap;
      best = i;
    }
  }
  // The first pass sets best to 0 even when nothing overlaps, because an area of 0 beats the
  // initial -1. Only a positive area counts as a find.
  if (best_overlap > 0)
    return best;
  // For {2000,100,2200,300} the centre is (2100,200); from a monitor of {0,0,1920,1080} it is 181
  // pixels away across and 0 down, giving 32761.
  POINT centre = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  int64_t best_distance = -1;
  for (size_t i = 0; i < monitors.size(); ++i) {
    int64_t distance = DistanceSquared(monitors[i].monitor, centre);
    if (best_distance < 0 || distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

// GetSystemMetrics beyond the screen size (kernel/sysinfo.cc asks here).
int SystemMetric(int index) {
  std::vector<MonitorRecord> monitors = CurrentMonitors();
  // Grows to the box around all monitors. With {0,0,1920,1080} and {-1280,0,0,1024} it becomes
  // {-1280,0,1920,1080}, so the virtual screen starts at -1280 and is 3200 wide.
  RECT virt = monitors[0].monitor;
  for (const MonitorRecord& m : monitors)
    UnionRect(&virt, &virt, &m.monitor);
  switch (index) {
    case SM_CXSCREEN:
      return monitors[0].monitor.right - monitors[0].monitor.left;
    case SM_CYSCREEN:
      return monitors[0].monitor.bottom - monitors[0].monitor.top;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return 17;
    case SM_CYCAPTION:
      return 23;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CYMENU:
      return 20;
    case SM_CXFULLSCREEN:
      return monitors[0].work.right - monitors[0].work.left;
    case SM_CYFULLSCREEN:
      // Takes off the caption height reported for SM_CYCAPTION, so the two numbers must change
      // together. With the fallback monitor this is 1040 - 23 = 1017.
      return monitors[0].work.bottom - monitors[0].work.top - 23;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_SAMEDISPLAYFORMAT:
      return 1;
    case SM_CXMIN:
      return 136;
    case SM_CYMIN:
      return 39;
    case SM_CXSIZE:
    case SM_CYSIZE:
      return 36;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 8;
    case SM_CXMINTRACK:
      return 136;
    case SM_CYMINTRACK:
      return 39;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CXMINIMIZED:
      return 160;
    case SM_CYMINIMIZED:
      return 28;
    case SM_CXMAXTRACK:
      // The extra 16 is twice the 8 reported for SM_CXFRAME, one frame on each side; the same
      // holds for the three metrics that follow.
      return virt.right - virt.left + 16;
    case SM_CYMAXTRACK:
      return virt.bottom - virt.top + 16;
    case SM_CXMAXIMIZED:
      return monitors[0].work.right - monitors[0].work.left + 16;
    case SM_CYMAXIMIZED:
      return monitors[0].work.bottom - monitors[0].work.top + 16;
    case SM_CXDRAG:
    case SM_CYDRAG:
      return 4;
    case SM_XVIRTUALSCREEN:
      return virt.left;
    case SM_YVIRTUALSCREEN:
      return virt.top;
    case SM_CXVIRTUALSCREEN:
      return virt.right - virt.left;
    case SM_CYVIRTUALSCREEN:
      return virt.bottom - virt.top;
    case SM_CMONITORS:
      return static_cast<int>(monitors.size());
  }
  // An index without a case reads 0 and sets no error, so callers cannot tell it from a metric
  // that is really 0.
  return 0;
}

}  // namespace user
}  // namespace platform

using platform::user::CurrentMonitors;
using platform::user::MonitorRecord;
using platform::user::UserLock;

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

}  // namespace

extern "C" {

HMONITOR WINAPI MonitorFromRect(const RECT* lprc, DWORD dwFlags) {
  if (!lprc)
    return nullptr;
  std::vector<MonitorRecord> monitors = CurrentMonitors();
  for (size_t i = 0; i < monitors.size(); ++i) {
    RECT hit;
    RECT probe = *lprc;
    // IntersectRect() finds nothing for an empty rectangle, so it is widened to the single pixel
    // at its top left corner.
    if (IsRectEmpty(&probe))
      probe = {lprc->left, lprc->top, lprc->left + 1, lprc->top + 1};
    // Any hit ends the search, but the monitor returned is the one with the largest overlap, not
    // necessarily the one at i.
    if (IntersectRect(&hit, &monitors[i].monitor, &probe))
      return platform::user::MonitorHandle(
          platform::user::NearestMonitor(monitors, probe));
  }
  // The flags matter only when no monitor is touched. A value other than these two, such as
  // MONITOR_DEFAULTTONULL, gives null.
  if (dwFlags == MONITOR_DEFAULTTOPRIMARY)
    return platform::user::MonitorHandle(0);
  if (dwFlags == MONITOR_DEFAULTTONEAREST)
    return platform::user::MonitorHandle(
        platform::user::NearestMonitor(monitors, *lprc));
  return nullptr;
}

HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD dwFlags) {
  // One pixel with exclusive right and bottom edges, so x = 1920 belongs to the monitor that
  // starts there and not to the one that ends there.
  RECT rect = {pt.x, pt.y, pt.x + 1, pt.y + 1};
  return MonitorFromRect(&rect, dwFlags);
}

HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD dwFlags) {
  RECT rect;
  // A window without a rectangle has nothing to be near to, so both other flags fall back to the
  // primary monitor.
  if (!GetWindowRect(hwnd, &rect))
    return dwFlags == MONITOR_DEFAULTTONULL ? nullptr
                                            : platform::user::MonitorHandle(0);
  // A minimized window is judged by the place it will be restored to, not by where its minimized
  // form lies.
  if (IsIconic(hwnd)) {
    WINDOWPLACEMENT placement = {sizeof(placement)};
    GetWindowPlacement(hwnd, &placement);
    rect = placement.rcNormalPosition;
  }
  return MonitorFromRect(&rect, dwFlags);
}

BOOL WINAPI GetMonitorInfoW(HMONITOR hMonitor, LPMONITORINFO lpmi) {
  std::vector<MonitorRecord> monitors = CurrentMonitors();
  size_t index;
  // The caller must set cbSize first, as it tells which of the two structures was passed. On
  // failure the structure is left unwritten.
  if (!lpmi ||
      (lpmi->cbSize != sizeof(MONITORINFO) &&
       lpmi->cbSize != sizeof(MONITORINFOEXW)) ||
      !platform::user::MonitorIndex(hMonitor, monitors.size(), &index)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  lpmi->rcMonitor = monitors[index].monitor;
  lpmi->rcWork = monitors[index].work;
  lpmi->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
  // The name is written only for the larger structure; the smaller one has no room for it. Index 0
  // becomes \\.\DISPLAY1.
  if (lpmi->cbSize == sizeof(MONITORINFOEXW)) {
    std::wstring name = L"\\\\.\\DISPLAY" + std::to_wstring(index + 1);
    platform::user::CopyTextToBuffer(
        name, reinterpret_cast<LPMONITORINFOEXW>(lpmi)->szDevice,
        CCHDEVICENAME);
  }
  return TRUE;
}

BOOL WINAPI EnumDisplayMonitors(HDC hdc,
                                const RECT* lprcClip,
                                MONITORENUMPROC lpfnEnum,
                                LPARAM dwData) {
  if (!lpfnEnum || hdc) {
    SetLastError(hdc ? ERROR_CALL_NOT_IMPLEMENTED : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The callback works from this copy of the list, so a change of monitors during the enumeration
  // does not disturb the loop.
  std::vector<MonitorRecord> monitors = CurrentMonitors();
  for (size_t i = 0; i < monitors.size(); ++i) {
    // The callback receives the clipped part: a clip of {1800,0,2000,100} reports
    // {1800,0,1920,100} for a 1920 by 1080 monitor at the origin. Monitors outside the clip are
    // skipped, but handles still follow the position in the full list.
    RECT rect = monitors[i].monitor;
    if (lprcClip && !IntersectRect(&rect, &rect, lprcClip))
      continue;
    if (!lpfnEnum(platform::user::MonitorHandle(i), nullptr, &rect, dwData))
      break;
  }
  return TRUE;
}

// Queries with a null pvParam leave the switch and share the error path of unknown actions.
// uiParam is read only for the wheel setting, and fWinIni is not used.
BOOL WINAPI SystemParametersInfoW(UINT uiAction,
                                  UINT uiParam,
                                  PVOID pvParam,
                                  UINT fWinIni) {
  switch (uiAction) {
    case SPI_GETWORKAREA:
      if (!pvParam)
        break;
      *static_cast<RECT*>(pvParam) = CurrentMonitors()[0].work;
      return TRUE;
    case SPI_GETWHEELSCROLLLINES:
    case SPI_GETWHEELSCROLLCHARS:
      if (!pvParam)
        break;
      *static_cast<UINT*>(pvParam) =
          static_cast<UINT>(platform::user::g_wheel_lines);
      return TRUE;
    case SPI_SETWHEELSCROLLLINES:
      // The trip through int keeps WHEEL_PAGESCROLL intact: UINT_MAX is stored as -1 and cast back
      // to UINT_MAX by the query.
      platform::user::g_wheel_lines = static_cast<int>(uiParam);
      return TRUE;
    case SPI_GETFOREGROUNDLOCKTIMEOUT:
      if (!pvParam)
        break;
      *static_cast<DWORD*>(pvParam) = platform::user::g_foreground_lock_timeout;
      return TRUE;
    case SPI_SETFOREGROUNDLOCKTIMEOUT:
      // The value travels in pvParam itself.
      platform::user::g_foreground_lock_timeout =
          static_cast<DWORD>(reinterpret_cast<uintptr_t>(pvParam));
      return TRUE;
    case SPI_GETDRAGFULLWINDOWS:
      if (!pvParam)
        break;
      *static_cast<BOOL*>(pvParam) = TRUE;
      return TRUE;
    case SPI_GETCARETWIDTH:
      if (!pvParam)
        break;
      *static_cast<DWORD*>(pvParam) = 1;
      return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// Colours are packed with red in the low byte, so RGB(0, 120, 215) is 0x00D77800. Some COLOR_
// names share one value, such as COLOR_3DFACE and COLOR_BTNFACE, and adding both as cases would
// not compile. Unknown indices read 0, the same as black.
DWORD WINAPI GetSysColor(int nIndex) {
  switch (nIndex) {
    case COLOR_SCROLLBAR:
      return RGB(200, 200, 200);
    case COLOR_BACKGROUND:
      return RGB(0, 0, 0);
    case COLOR_ACTIVECAPTION:
      return RGB(153, 180, 209);
    case COLOR_INACTIVECAPTION:
      return RGB(191, 205, 219);
    case COLOR_MENU:
    case COLOR_BTNFACE:
    case COLOR_3DLIGHT:
      return RGB(240, 240, 240);
    case COLOR_WINDOW:
    case COLOR_HIGHLIGHTTEXT:
      return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME:
      return RGB(100, 100, 100);
    case COLOR_MENUTEXT:
    case COLOR_WINDOWTEXT:
    case COLOR_CAPTIONTEXT:
    case COLOR_BTNTEXT:
    case COLOR_INFOTEXT:
      return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT:
      return RGB(0, 120, 215);
    case COLOR_BTNSHADOW:
      return RGB(160, 160, 160);
    case COLOR_GRAYTEXT:
      return RGB(109, 109, 109);
    case COLOR_3DDKSHADOW:
      return RGB(105, 105, 105);
    case COLOR_INFOBK:
      return RGB(255, 255, 225);
    case COLOR_HOTLIGHT:
      return RGB(0, 102, 204);
  }
  return 0;
}

HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  auto id = reinterpret_cast<uintptr_t>(lpCursorName);
  // Only numeric names without a module are accepted; a string name or a module's own cursor
  // fails. The ranges include the arrow and the sizing shapes that DefWindowProcW loads.
  bool system = !hInstance && IS_INTRESOURCE(lpCursorName) &&
                ((id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651));
  if (!system) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // A shared handle per system cursor (never destroyed), outside the
  // handle table's values.
  return reinterpret_cast<HCURSOR>(0x30000 + id);
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
  HCURSOR old;
  {
    Hold hold(UserLock());
    old = platform::user::Input().cursor_shape;
    platform::user::Input().cursor_shape = hCursor;
  }
  // The backend hears only of real changes, so setting the same shape on every mouse move costs no
  // call. It is called after the lock is released.
  if (old != hCursor)
    platform::backend::CurrentWindowBackend().CursorChanged(hCursor);
  return old;
}

HCURSOR WINAPI GetCursor(void) {
  Hold hold(UserLock());
  return platform::user::Input().cursor_shape;
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
  if (!lpPoint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Hold hold(UserLock());
  *lpPoint = platform::user::Input().cursor;
  return TRUE;
}

BOOL WINAPI ClipCursor(const RECT* lpRect) {
  Hold hold(UserLock());
  platform::user::InputState& input = platform::user::Input();
  input.clipped = lpRect != nullptr;
  if (lpRect) {
    input.clip = *lpRect;
    // The recorded pointer is pulled into the rectangle at once. The right edge is exclusive: with
    // a clip from 100 to 200, x = 250 becomes 199. For an empty rectangle the left edge wins.
    input.cursor.x = std::max<LONG>(
        lpRect->left, std::min<LONG>(input.cursor.x, lpRect->right - 1));
    input.cursor.y = std::max<LONG>(
        lpRect->top, std::min<LONG>(input.cursor.y, lpRect->bottom - 1));
  }
  return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT lpRect) {
  if (!lpRect)
    return FALSE;
  Hold hold(UserLock());
  platform::user::InputState& input = platform::user::Input();
  if (input.clipped) {
    *lpRect = input.clip;
  } else {
    // Without a clip the answer is the box around all monitors.
    std::vector<MonitorRecord> monitors = CurrentMonitors();
    *lpRect = monitors[0].monitor;
    for (const MonitorRecord& m : monitors)
      UnionRect(lpRect, lpRect, &m.monitor);
  }
  return TRUE;
}

int WINAPI ShowCursor(BOOL bShow) {
  Hold hold(UserLock());
  // A counter, not a switch: two hides need two shows. The new count is returned.
  return platform::user::Input().cursor_count += bShow ? 1 : -1;
}

BOOL WINAPI CreateCaret(HWND hWnd, HBITMAP, int nWidth, int nHeight) {
  if (!platform::user::WindowOrError(hWnd))
    return FALSE;
  Hold hold(UserLock());
  platform::user::Caret& caret = platform::user::TheCaret();
  // A new caret replaces the old one whatever window had it, and starts hidden at (0,0). The
  // bitmap argument is ignored.
  caret = platform::user::Caret();
  caret.hwnd = hWnd;
  // Zero asks for the default width, the same 1 that SPI_GETCARETWIDTH reports.
  caret.width = nWidth ? nWidth : 1;
  caret.height = nHeight;
  return TRUE;
}

BOOL WINAPI DestroyCaret(void) {
  Hold hold(UserLock());
  platform::user::Caret& caret = platform::user::TheCaret();
  if (!caret.hwnd)
    return FALSE;
  caret = platform::user::Caret();
  return TRUE;
}

BOOL WINAPI ShowCaret(HWND hWnd) {
  Hold hold(UserLock());
  platform::user::Caret& caret = platform::user::TheCaret();
  // A null hWnd stands for whichever window has the caret. Showing a caret that is already visible
  // fails, which keeps the count from going below 0.
  if (!caret.hwnd || (hWnd && hWnd != caret.hwnd) || caret.hide_count == 0)
    return FALSE;
  --caret.hide_count;
  return TRUE;
}

BOOL WINAPI HideCaret(HWND hWnd) {
  Hold hold(UserLock());
  platform::user::Caret& caret = platform::user::TheCaret();
  if (!caret.hwnd || (hWnd && hWnd != caret.hwnd))
    return FALSE;
  ++caret.hide_count;
  return TRUE;
}

BOOL WINAPI SetCaretPos(int X, int Y) {
  HWND hwnd;
  {
    Hold hold(UserLock());
    platform::user::Caret& caret = platform::user::TheCaret();
    if (!caret.hwnd)
      return FALSE;
    caret.pos = {X, Y};
    hwnd = caret.hwnd;
  }
  // The input method follows the caret. The window was copied out under the lock, since
  // PlaceComposition() must be called without it.
  platform::user::PlaceComposition(hwnd, {X, Y});
  return TRUE;
}

BOOL WINAPI GetCaretPos(LPPOINT lpPoint) {
  if (!lpPoint)
    return FALSE;
  // Without a caret this gives (0,0), the position of a fresh Caret.
  Hold hold(UserLock());
  *lpPoint = platform::user::TheCaret().pos;
  return TRUE;
}

UINT WINAPI GetCaretBlinkTime(void) {
  // In milliseconds.
  return 530;
}

}  // extern "C"

// The input method: one recorded context per window.
struct PlatformInputContext {
  // Set when the context is made and not changed by ImmAssociateContext(), so positions are taken
  // relative to the window it was created for.
  HWND hwnd = nullptr;
  COMPOSITIONFORM form = {};
};

namespace {

// Owns the contexts. A window's input_context is only a plain pointer into this map, so removing
// an entry would leave that pointer dangling. Access needs UserLock().
std::map<HWND, std::unique_ptr<PlatformInputContext>>& Contexts() {
  static auto* contexts =
      new std::map<HWND, std::unique_ptr<PlatformInputContext>>();
  return *contexts;
}

}  // namespace

extern "C" {

HIMC WINAPI ImmGetContext(HWND hWnd) {
  std::shared_ptr<platform::user::Window> window =
      platform::user::WindowOrError(hWnd);
  if (!window)
    return nullptr;
  Hold hold(UserLock());
  // input_context has three states: null before first use, -1 when detached, otherwise a context.
  // Only the null state creates one.
  if (window->input_context == reinterpret_cast<void*>(-1))
    return nullptr;  // Detached.
  if (!window->input_context) {
    auto& slot = Contexts()[hWnd];
    slot.reset(new PlatformInputContext());
    slot->hwnd = hWnd;
    window->input_context = slot.get();
  }
  return static_cast<HIMC>(window->input_context);
}

BOOL WINAPI ImmReleaseContext(HWND hWnd, HIMC hIMC) {
  // Contexts are not counted or freed on release; the same one is handed out again next time.
  return hIMC ? TRUE : FALSE;
}

HIMC WINAPI ImmAssociateContext(HWND hWnd, HIMC hIMC) {
  std::shared_ptr<platform::user::Window> window =
      platform::user::WindowOrError(hWnd);
  if (!window)
    return nullptr;
  // Creates the window's context if it has none yet, so the caller gets a handle it can pass back
  // later to attach the input method again. For a detached window it is null.
  HIMC old = ImmGetContext(hWnd);
  Hold hold(UserLock());
  // Detaching stores -1 and not null, because ImmGetContext() would answer null by making a new
  // context.
  window->input_context =
      hIMC ? static_cast<void*>(hIMC) : reinterpret_cast<void*>(-1);
  return old;
}

BOOL WINAPI ImmSetCompositionWindow(HIMC hIMC, LPCOMPOSITIONFORM lpCompForm) {
  if (!hIMC || !lpCompForm)
    return FALSE;
  HWND hwnd;
  {
    Hold hold(UserLock());
    hIMC->form = *lpCompForm;
    hwnd = hIMC->hwnd;
  }
  // Other styles are recorded but do not move anything. The point is in client coordinates of the
  // context's window, and the call is made after the lock is released.
  if (lpCompForm->dwStyle & (CFS_POINT | CFS_FORCE_POSITION))
    platform::user::PlaceComposition(hwnd, lpCompForm->ptCurrentPos);
  return TRUE;
}

BOOL WINAPI ImmGetCompositionWindow(HIMC hIMC, LPCOMPOSITIONFORM lpCompForm) {
  if (!hIMC || !lpCompForm)
    return FALSE;
  // Before the first ImmSetCompositionWindow() the caller gets a form of zeros.
  Hold hold(UserLock());
  *lpCompForm = hIMC->form;
  return TRUE;
}

}  // extern "C"
