// ScrollWindowEx: the window's pixels moved in its surface through GDI, the
// uncovered part reported and invalidated through the update calls.

#include "platform/errors.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/window_manager.h"

namespace {

// |inner| clipped to |outer| (empty when they do not meet).
RECT Clipped(const RECT& inner, const RECT& outer) {
  RECT out = {};
  if (!IntersectRect(&out, &inner, &outer))
    out = RECT{0, 0, 0, 0};
  return out;
}

bool IsEmpty(const RECT& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

// Copies the pixels of |from| to |to| (same size) in the window's surface,
// through a bitmap of their own so that overlapping areas move intact.
void MovePixels(HWND hwnd, const RECT& from, const RECT& to) {
  int width = from.right - from.left;
  int height = from.bottom - from.top;
  HDC window = GetDC(hwnd);
  if (!window)
    return;
  HDC memory = CreateCompatibleDC(window);
  HBITMAP copy = CreateCompatibleBitmap(window, width, height);
  HGDIOBJ previous = SelectObject(memory, copy);
  BitBlt(memory, 0, 0, width, height, window, from.left, from.top, SRCCOPY);
  BitBlt(window, to.left, to.top, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, previous);
  DeleteObject(copy);
  DeleteDC(memory);
  ReleaseDC(hwnd, window);
}

void MoveChildren(HWND hwnd, const RECT& scroll, int dx, int dy) {
  for (HWND child = GetWindow(hwnd, GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT)) {
    RECT box;
    GetWindowRect(child, &box);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&box), 2);
    RECT meet;
    if (!IntersectRect(&meet, &box, &scroll))
      continue;
    SetWindowPos(child, nullptr, box.left + dx, box.top + dy, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace

int WINAPI ScrollWindowEx(HWND hWnd,
                          int dx,
                          int dy,
                          const RECT* prcScroll,
                          const RECT* prcClip,
                          HRGN hrgnUpdate,
                          LPRECT prcUpdate,
                          UINT flags) {
  RECT client;
  if (!GetClientRect(hWnd, &client))
    return ERROR;
  RECT scroll = prcScroll ? Clipped(*prcScroll, client) : client;
  RECT clip = prcClip ? Clipped(*prcClip, client) : client;
  // Pixels land inside the clip rectangle only; they come from the scrolled
  // area. What of the scrolled area no pixel lands on must be painted anew.
  RECT area = Clipped(scroll, clip);
  RECT landed = scroll;
  OffsetRect(&landed, dx, dy);
  landed = Clipped(landed, clip);
  if (!IsEmpty(landed)) {
    RECT source = landed;
    OffsetRect(&source, -dx, -dy);
    MovePixels(hWnd, source, landed);
  }
  HRGN update = CreateRectRgnIndirect(&area);
  HRGN moved = CreateRectRgnIndirect(&landed);
  int complexity = CombineRgn(update, update, moved, RGN_DIFF);
  DeleteObject(moved);
  if (flags & SW_SCROLLCHILDREN)
    MoveChildren(hWnd, scroll, dx, dy);
  if (hrgnUpdate)
    CombineRgn(hrgnUpdate, update, nullptr, RGN_COPY);
  if (prcUpdate)
    GetRgnBox(update, prcUpdate);
  if ((flags & (SW_INVALIDATE | SW_ERASE)) && complexity != NULLREGION)
    InvalidateRgn(hWnd, update, (flags & SW_ERASE) != 0);
  DeleteObject(update);
  return complexity;
}
