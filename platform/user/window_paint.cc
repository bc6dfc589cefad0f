// Update regions, WM_PAINT and BeginPaint/EndPaint.

#include <algorithm>

#include "platform/backend/window_backend.h"
#include "platform/gdi/gdi_object.h"
#include "platform/gdi/region.h"
#include "platform/input.h"
#include "platform/user/window_geometry.h"
#include "platform/user/window_tree.h"

namespace platform {
namespace user {

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

// Client rectangle moved to the origin, with an inverted or empty client clamped to zero size, so
// clipping to it yields an empty region instead of a negative one.
RECT ClientBox(const Window& window) {
  return {
      0, 0,
      std::max(0, static_cast<int>(window.client.right - window.client.left)),
      std::max(0, static_cast<int>(window.client.bottom - window.client.top))};
}

// Adds (or, validating, removes) |area| (client coordinates; null: the
// whole client area) and updates the queue's paint mark.
void ChangeUpdate(const std::shared_ptr<Window>& window,
                  const gdi::Region* area,
                  bool validate,
                  bool erase) {
  bool needs;
  {
    Hold hold(UserLock());
    if (!validate && !IsShown(*window))
      return;  // Hidden windows do not paint.
    gdi::Region client;
    client.SetRect(ClientBox(*window));
    gdi::Region piece;
    // Clipping keeps the update region inside the client area. With a 100x50 client, an area of
    // {80,40,120,60} adds only {80,40,100,50}.
    if (area)
      piece.Combine(*area, &client, RGN_AND);
    else
      piece.Combine(client, nullptr, RGN_COPY);
    if (!validate) {
      if (!window->update)
        window->update = std::make_shared<gdi::Region>();
      window->update->Combine(*window->update, &piece, RGN_OR);
      if (erase && piece.Complexity() != NULLREGION)
        window->erase_pending = true;
    } else if (window->update) {
      window->update->Combine(*window->update, &piece, RGN_DIFF);
    }
    // An empty region is dropped, so a non-null update means there is something to paint.
    // UpdateWindow relies on this when it tests the pointer alone. A pending erase goes with it,
    // since no area is left to erase.
    if (window->update && window->update->Complexity() == NULLREGION) {
      window->update.reset();
      window->erase_pending = false;
    }
    // An internal paint request keeps the mark even when validation has removed the whole region.
    needs = window->update != nullptr || window->internal_paint;
  }
  SetWindowNeedsPaint(window->hwnd, needs);
}

// Invalidates the children |area| (the parent's client coordinates; null:
// all of it) reaches, unless the parent clips its children (|all| forces
// them), after the parent so that each paints after it.
void InvalidateChildren(const std::shared_ptr<Window>& parent,
                        const gdi::Region* area,
                        bool erase,
                        bool all) {
  // The children are gathered under the lock and invalidated after it is released. The shared
  // pointers keep the window objects alive in between, and each region is already in its own
  // child's coordinates.
  std::vector<std::pair<std::shared_ptr<Window>, std::shared_ptr<gdi::Region>>>
      reached;
  {
    Hold hold(UserLock());
    if ((parent->style & WS_CLIPCHILDREN) && !all)
      return;
    gdi::Region client;
    client.SetRect(ClientBox(*parent));
    // Bottom to top: the window drawn last is painted last.
    for (auto it = parent->children.rbegin(); it != parent->children.rend();
         ++it) {
      std::shared_ptr<Window> child = LookupWindow(*it);
      if (!child || !(child->style & WS_VISIBLE))
        continue;
      gdi::Region piece;
      piece.SetRect(
          {child->x, child->y, child->x + child->cx, child->y + child->cy});
      // Takes the part of the child's whole rectangle, frame included, that the area covers. A
      // child at (10,20) sized 100x100 with its client at (2,2) inside it, hit by {0,0,50,50},
      // gives {10,20,50,50}. The offset below makes that {-2,-2,38,28}, and ChangeUpdate then
      // clips the frame part away.
      piece.Combine(piece, area ? area : &client, RGN_AND);
      if (piece.Complexity() == NULLREGION)
        continue;
      // Into the child's client coordinates.
      piece.Offset(-child->x - child->client.left,
                   -child->y - child->client.top);
      auto copy = std::make_shared<gdi::Region>();
      copy->Combine(piece, nullptr, RGN_COPY);
      reached.push_back({child, copy});
    }
  }
  for (auto& entry : reached) {
    ChangeUpdate(entry.first, entry.second.get(), false, erase);
    // The child's own region becomes the area for its children, and the clip style is tested again
    // at each level, so one clipping child stops the walk only for its own descendants.
    InvalidateChildren(entry.first, entry.second.get(), erase, all);
  }
}

// The region behind an HRGN, copied (GDI lock taken here; never under
// UserLock()).
bool CopyRegion(HRGN hrgn, gdi::Region* out) {
  // Held until the copy is complete, so the caller can go on to take UserLock() without holding
  // both locks. The mutex is not recursive: a caller already holding it must not come here.
  std::lock_guard<std::mutex> hold(gdi::GdiLock());
  auto region = gdi::LookupObjectAs<gdi::Region>(hrgn, gdi::GdiKind::kRegion);
  if (!region) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  out->Combine(*region, nullptr, RGN_COPY);
  return true;
}

}  // namespace

// Changes just this window's own update region and paint mark; unlike RedrawWindow, it does not go
// on to the children.
void InvalidateAll(const std::shared_ptr<Window>& window, bool erase) {
  ChangeUpdate(window, nullptr, false, erase);
}

}  // namespace user
}  // namespace platform

using platform::gdi::Region;
using platform::user::LookupWindow;
using platform::user::UserLock;
using platform::user::Window;
using platform::user::WindowOrError;

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

}  // namespace

extern "C" {

BOOL WINAPI RedrawWindow(HWND hWnd,
                         const RECT* lprcUpdate,
                         HRGN hrgnUpdate,
                         UINT flags) {
  std::vector<std::shared_ptr<Window>> windows;
  // A null handle means every top-level window. The list is copied because the loop below sends
  // messages, and handlers may create, destroy or restack windows meanwhile.
  if (!hWnd) {
    Hold hold(UserLock());
    for (HWND top : platform::user::TopLevelWindows())
      if (std::shared_ptr<Window> w = LookupWindow(top))
        windows.push_back(w);
  } else {
    std::shared_ptr<Window> window = WindowOrError(hWnd);
    if (!window)
      return FALSE;
    windows.push_back(window);
  }
  Region area;
  const Region* piece = nullptr;
  // A region takes precedence over a rectangle. With neither, the piece stays null and the whole
  // client area is meant.
  if (hrgnUpdate) {
    if (!platform::user::CopyRegion(hrgnUpdate, &area))
      return FALSE;
    piece = &area;
  } else if (lprcUpdate) {
    area.SetRect(*lprcUpdate);
    piece = &area;
  }
  for (const std::shared_ptr<Window>& window : windows) {
    if (flags & RDW_INVALIDATE) {
      platform::user::ChangeUpdate(window, piece, false,
                                   (flags & RDW_ERASE) != 0);
      if (!(flags & RDW_NOCHILDREN))
        platform::user::InvalidateChildren(window, piece,
                                           (flags & RDW_ERASE) != 0,
                                           (flags & RDW_ALLCHILDREN) != 0);
    }
    // Runs after the invalidation, so with both flags set the area ends up removed from this
    // window. Children are not validated.
    if (flags & RDW_VALIDATE)
      platform::user::ChangeUpdate(window, piece, true, false);
    if (flags & RDW_INTERNALPAINT) {
      {
        Hold hold(UserLock());
        window->internal_paint = true;
      }
      platform::user::SetWindowNeedsPaint(window->hwnd, true);
    }
    // Comes last, so that the paint message sees the region and the internal paint flag as the
    // steps above left them.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
      UpdateWindow(window->hwnd);
  }
  return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  return RedrawWindow(hWnd, lpRect, nullptr,
                      RDW_INVALIDATE | (bErase ? RDW_ERASE : 0));
}

BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  return RedrawWindow(hWnd, nullptr, hRgn,
                      RDW_INVALIDATE | (bErase ? RDW_ERASE : 0));
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect) {
  return RedrawWindow(hWnd, lpRect, nullptr, RDW_VALIDATE);
}

// A null region reaches RedrawWindow as neither region nor rectangle, and so validates the whole
// client area.
BOOL WINAPI ValidateRgn(HWND hWnd, HRGN hRgn) {
  return RedrawWindow(hWnd, nullptr, hRgn, RDW_VALIDATE);
}

BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window)
    return FALSE;
  RECT box = {0, 0, 0, 0};
  bool erase;
  {
    Hold hold(UserLock());
    if (window->update)
      box = window->update->Box();
    erase = bErase && window->erase_pending;
  }
  if (lpRect)
    *lpRect = box;
  if (erase) {
    HDC hdc = GetDC(hWnd);
    {
      Hold hold(UserLock());
      // Cleared before the message goes out, so a handler that calls BeginPaint or asks for the
      // update rectangle again does not trigger a second erase. The update region itself stays in
      // place.
      window->erase_pending = false;
    }
    SendMessageW(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
    ReleaseDC(hWnd, hdc);
  }
  return IsRectEmpty(&box) ? FALSE : TRUE;
}

int WINAPI GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window)
    return ERROR;
  // The region passes through a local copy so that UserLock() is released before the GDI lock is
  // taken; the two are not nested. With no update region the caller's region becomes empty.
  Region copy;
  {
    Hold hold(UserLock());
    if (window->update)
      copy.Combine(*window->update, nullptr, RGN_COPY);
  }
  {
    std::lock_guard<std::mutex> hold(platform::gdi::GdiLock());
    auto region = platform::gdi::LookupObjectAs<Region>(
        hRgn, platform::gdi::GdiKind::kRegion);
    if (!region) {
      SetLastError(ERROR_INVALID_HANDLE);
      return ERROR;
    }
    region->Combine(copy, nullptr, RGN_COPY);
  }
  RECT ignored;
  if (bErase)
    GetUpdateRect(hWnd, &ignored, TRUE);
  return copy.Complexity();
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window)
    return FALSE;
  bool pending;
  {
    // The lock covers only the test. WM_PAINT is sent without it, straight to the window and
    // before this call returns. Having nothing to paint still counts as success.
    Hold hold(UserLock());
    pending = platform::user::IsShown(*window) &&
              (window->update || window->internal_paint);
  }
  if (pending)
    SendMessageW(hWnd, WM_PAINT, 0, 0);
  return TRUE;
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window || !lpPaint)
    return nullptr;
  RECT box = {0, 0, 0, 0};
  bool erase;
  {
    Hold hold(UserLock());
    if (window->update)
      box = window->update->Box();
    erase = window->erase_pending;
    // The pending state is cleared before any message is sent or drawing starts, so whatever is
    // invalidated while painting forms a new update region and asks for another paint.
    window->update.reset();
    window->erase_pending = false;
    window->internal_paint = false;
  }
  platform::user::SetWindowNeedsPaint(hWnd, false);
  HideCaret(hWnd);
  HDC hdc = GetDC(hWnd);
  *lpPaint = {};
  lpPaint->hdc = hdc;
  lpPaint->rcPaint = box;
  if (erase && hdc) {
    // fErase tells the procedure the background still needs erasing.
    lpPaint->fErase =
        SendMessageW(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0)
            ? FALSE
            : TRUE;
  }
  return hdc;
}

// Gives back the DC and undoes BeginPaint's HideCaret, so the two calls must be paired. The update
// region is not touched here: BeginPaint has already taken it.
BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (!lpPaint)
    return FALSE;
  if (lpPaint->hdc)
    ReleaseDC(hWnd, lpPaint->hdc);
  ShowCaret(hWnd);
  return TRUE;
}

}  // extern "C"
