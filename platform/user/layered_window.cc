// Layered windows (UpdateLayeredWindow, SetLayeredWindowAttributes) and
// window shapes (SetWindowRgn).

#include <string.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/backend/window_backend.h"
#include "platform/gdi/dc_lookup.h"
#include "platform/gdi/gdi_object.h"
#include "platform/gdi/region.h"
#include "platform/user/window_geometry.h"

using platform::backend::LayeredSurface;
using platform::user::UserLock;
using platform::user::Window;
using platform::user::WindowOrError;

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

// Copies |size| pixels of |bitmap| from |from| into |pixels| (rows as wide
// as |size|), with full alpha when |opaque|; answers the smallest rectangle
// holding every pixel that changed (empty when none did). A frame that
// mostly repeats the last one costs a read of it, not a copy.
RECT CopyChangedPixels(platform::gdi::Bitmap& bitmap,
                       POINT from,
                       SIZE size,
                       bool opaque,
                       uint32_t* pixels) {
  const uint32_t alpha = opaque ? 0xFF000000u : 0;
  const size_t row_bytes = static_cast<size_t>(size.cx) * 4;
  RECT changed = {size.cx, size.cy, 0, 0};
  for (LONG y = 0; y < size.cy; ++y) {
    const auto* src =
        reinterpret_cast<const uint32_t*>(bitmap.Row(from.y + y)) + from.x;
    uint32_t* dst = pixels + static_cast<size_t>(y) * size.cx;
    if (!opaque && memcmp(dst, src, row_bytes) == 0)
      continue;
    LONG left = 0;
    while (left < size.cx && dst[left] == (src[left] | alpha))
      ++left;
    if (left == size.cx)
      continue;
    LONG right = size.cx;
    while (dst[right - 1] == (src[right - 1] | alpha))
      --right;
    if (opaque) {
      for (LONG x = left; x < right; ++x)
        dst[x] = src[x] | alpha;
    } else {
      memcpy(dst + left, src + left, static_cast<size_t>(right - left) * 4);
    }
    changed.left = std::min(changed.left, left);
    changed.right = std::max(changed.right, right);
    changed.top = std::min(changed.top, y);
    changed.bottom = y + 1;
  }
  if (changed.right <= changed.left)
    return RECT{0, 0, 0, 0};
  return changed;
}

// Copies the part |dirty| (window coordinates, within |size|) of |bitmap|
// from |from| into |pixels|, with full alpha when |opaque|: the caller said
// nothing else changed, so nothing is compared.
void CopyDirtyPixels(platform::gdi::Bitmap& bitmap,
                     POINT from,
                     SIZE size,
                     const RECT& dirty,
                     bool opaque,
                     uint32_t* pixels) {
  const size_t count = static_cast<size_t>(dirty.right - dirty.left);
  for (LONG y = dirty.top; y < dirty.bottom; ++y) {
    const auto* src =
        reinterpret_cast<const uint32_t*>(bitmap.Row(from.y + y)) + from.x +
        dirty.left;
    uint32_t* dst = pixels + static_cast<size_t>(y) * size.cx + dirty.left;
    if (!opaque) {
      memcpy(dst, src, count * 4);
      continue;
    }
    for (size_t x = 0; x < count; ++x)
      dst[x] = src[x] | 0xFF000000u;
  }
}

// Copies |size| pixels of |bitmap| from |from| into |pixels| (rows as wide
// as |size|), with full alpha when |opaque|.
void CopyAllPixels(platform::gdi::Bitmap& bitmap,
                   POINT from,
                   SIZE size,
                   bool opaque,
                   uint32_t* pixels) {
  CopyDirtyPixels(bitmap, from, size, RECT{0, 0, size.cx, size.cy}, opaque,
                  pixels);
}

// The 32-bit bitmap selected into |dc| when it holds |size| pixels from
// |from|; null, with the error set, otherwise. Under GdiLock().
std::shared_ptr<platform::gdi::Bitmap> SourceBitmap(HDC dc,
                                                    POINT from,
                                                    SIZE size) {
  auto source = platform::gdi::DcOrError(dc);
  if (!source)
    return nullptr;
  std::shared_ptr<platform::gdi::Bitmap> bitmap = source->surface();
  // Subtracted, not added: a size near the largest LONG cannot wrap.
  if (!bitmap || bitmap->bits_per_pixel() != 32 || from.x < 0 || from.y < 0 ||
      size.cx > bitmap->width() - from.x ||
      size.cy > bitmap->height() - from.y) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return bitmap;
}

// Whether |surface| takes a frame of |size| as it is.
bool Fits(const std::shared_ptr<LayeredSurface>& surface,
          SIZE size,
          const platform::backend::WindowBackend& backend) {
  return surface && surface->width() == size.cx &&
         surface->height() == size.cy && backend.Lent(*surface);
}

// Both entry points. |dirty| (window coordinates; null: unknown) is the
// only part of the source that changed since the last update.
BOOL UpdateLayered(HWND hWnd,
                   const POINT* pptDst,
                   const SIZE* psize,
                   HDC hdcSrc,
                   const POINT* pptSrc,
                   const BLENDFUNCTION* pblend,
                   DWORD dwFlags,
                   const RECT* dirty) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window)
    return FALSE;
  if (dwFlags & ULW_COLORKEY) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  SIZE size;
  POINT pos;
  {
    Hold hold(UserLock());
    if (!(window->exstyle & WS_EX_LAYERED) || window->layered_attributes) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    size = psize ? *psize : SIZE{window->cx, window->cy};
    pos = pptDst ? *pptDst : POINT{window->x, window->y};
  }
  if (size.cx < 0 || size.cy < 0 || ((dwFlags & ULW_ALPHA) && !pblend)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const BYTE alpha =
      (dwFlags & ULW_ALPHA) && pblend ? pblend->SourceConstantAlpha : 255;
  RECT damage = {0, 0, size.cx, size.cy};
  bool moved, sized, first_frame = false;
  // GDI's lock before the window lock, as composing takes them: the
  // window's pixels change in place while no picture is being composed
  // and no hit test reads them.
  std::unique_lock<std::mutex> gdi_hold(platform::gdi::GdiLock(),
                                        std::defer_lock);
  std::shared_ptr<platform::gdi::Bitmap> bitmap;
  platform::backend::WindowBackend& backend =
      platform::backend::CurrentWindowBackend();
  // A surface is lent, and the display awaited, under neither lock (the
  // backend may present, taking them, meanwhile); the one it replaces goes
  // after both are let go.
  std::shared_ptr<LayeredSurface> kept, lent, replaced;
  POINT from = pptSrc ? *pptSrc : POINT{0, 0};
  if (hdcSrc) {
    // Nothing is lent for a size the source cannot fill.
    {
      std::lock_guard<std::mutex> hold(platform::gdi::GdiLock());
      if (!SourceBitmap(hdcSrc, from, size))
        return FALSE;
    }
    {
      Hold hold(UserLock());
      if (Fits(window->layered_surface, size, backend))
        kept = window->layered_surface;
    }
    if (kept)
      kept->AwaitReaders();
    else
      lent = backend.LendLayeredSurface(size.cx, size.cy);
  }
  bool opaque = true;
  if (hdcSrc) {
    opaque = !((dwFlags & ULW_ALPHA) && pblend &&
               (pblend->AlphaFormat & AC_SRC_ALPHA) && !(dwFlags & ULW_OPAQUE));
    gdi_hold.lock();
    bitmap = SourceBitmap(hdcSrc, from, size);
    if (!bitmap)
      return FALSE;
  }
  {
    Hold hold(UserLock());
    if (bitmap) {
      std::shared_ptr<LayeredSurface>& surface = window->layered_surface;
      first_frame = !surface;
      if (Fits(surface, size, backend)) {
        // A present may have come since the wait above: the display may
        // still be reading it.
        surface->AwaitReaders();
        if (window->layered_alpha != alpha) {
          CopyAllPixels(*bitmap, from, size, opaque, surface->pixels());
        } else if (dirty) {
          if (!IntersectRect(&damage, dirty, &damage))
            damage = RECT{0, 0, 0, 0};
          CopyDirtyPixels(*bitmap, from, size, damage, opaque,
                          surface->pixels());
        } else {
          damage =
              CopyChangedPixels(*bitmap, from, size, opaque, surface->pixels());
        }
      } else {
        replaced = std::move(surface);
        // None was lent when another update's surface still fitted: a
        // plain one serves until the next.
        surface =
            lent ? std::move(lent)
                 : platform::backend::NewPlainLayeredSurface(size.cx, size.cy);
        CopyAllPixels(*bitmap, from, size, opaque, surface->pixels());
      }
    }
    window->layered_alpha = alpha;
    moved = pos.x != window->x || pos.y != window->y;
    sized = size.cx != window->cx || size.cy != window->cy;
  }
  if (gdi_hold.owns_lock())
    gdi_hold.unlock();
  if (moved || sized) {
    SetWindowPos(hWnd, nullptr, pos.x, pos.y, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | (moved ? 0 : SWP_NOMOVE) |
                     (sized ? 0 : SWP_NOSIZE));
  }
  if (!IsRectEmpty(&damage))
    platform::backend::CurrentWindowBackend().ContentChanged(hWnd, &damage);
  // Until its first frame the window was not on the screen: it is shown
  // from this one on.
  if (first_frame)
    platform::user::NotifyBackend(window);
  return TRUE;
}

}  // namespace

extern "C" {

BOOL WINAPI UpdateLayeredWindow(HWND hWnd,
                                HDC hdcDst,
                                POINT* pptDst,
                                SIZE* psize,
                                HDC hdcSrc,
                                POINT* pptSrc,
                                COLORREF crKey,
                                BLENDFUNCTION* pblend,
                                DWORD dwFlags) {
  return UpdateLayered(hWnd, pptDst, psize, hdcSrc, pptSrc, pblend, dwFlags,
                       nullptr);
}

BOOL WINAPI UpdateLayeredWindowIndirect(HWND hwnd,
                                        const UPDATELAYEREDWINDOWINFO* info) {
  if (!info || info->cbSize != sizeof(*info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return UpdateLayered(hwnd, info->pptDst, info->psize, info->hdcSrc,
                       info->pptSrc, info->pblend, info->dwFlags,
                       info->prcDirty);
}

BOOL WINAPI SetLayeredWindowAttributes(HWND hwnd,
                                       COLORREF crKey,
                                       BYTE bAlpha,
                                       DWORD dwFlags) {
  std::shared_ptr<Window> window = WindowOrError(hwnd);
  if (!window)
    return FALSE;
  if (dwFlags & LWA_COLORKEY) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  bool first_content;
  {
    Hold hold(UserLock());
    if (!(window->exstyle & WS_EX_LAYERED)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    first_content = !window->layered_attributes && !window->layered_surface;
    window->layered_attributes = true;
    window->layered_surface.reset();
    window->layered_alpha = (dwFlags & LWA_ALPHA) ? bAlpha : 255;
  }
  if (first_content)
    platform::user::NotifyBackend(window);
  platform::backend::CurrentWindowBackend().ContentChanged(hwnd, nullptr);
  return TRUE;
}

int WINAPI SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window)
    return 0;
  std::shared_ptr<platform::gdi::Region> shape;
  if (hRgn) {
    shape = std::make_shared<platform::gdi::Region>();
    {
      std::lock_guard<std::mutex> hold(platform::gdi::GdiLock());
      auto region = platform::gdi::LookupObjectAs<platform::gdi::Region>(
          hRgn, platform::gdi::GdiKind::kRegion);
      if (!region) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
      }
      shape->Combine(*region, nullptr, RGN_COPY);
    }
    // The window owns the region from now on.
    DeleteObject(hRgn);
  }
  {
    Hold hold(UserLock());
    window->shape = shape;
  }
  if (bRedraw)
    platform::user::InvalidateAll(window, true);
  platform::backend::CurrentWindowBackend().ContentChanged(hWnd, nullptr);
  return 1;
}

int WINAPI GetWindowRgn(HWND hWnd, HRGN hRgn) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window)
    return ERROR;
  std::shared_ptr<platform::gdi::Region> shape;
  {
    Hold hold(UserLock());
    shape = window->shape;
  }
  if (!shape)
    return ERROR;
  std::lock_guard<std::mutex> hold(platform::gdi::GdiLock());
  auto region = platform::gdi::LookupObjectAs<platform::gdi::Region>(
      hRgn, platform::gdi::GdiKind::kRegion);
  if (!region)
    return ERROR;
  region->Combine(*shape, nullptr, RGN_COPY);
  return region->Complexity();
}

BOOL PlatformGetDisplayWindow(HWND top_level, ULONG_PTR* display_window) {
  if (!display_window)
    return FALSE;
  *display_window = 0;
  if (!IsWindow(top_level) || (GetWindowLongW(top_level, GWL_STYLE) & WS_CHILD))
    return FALSE;
  *display_window = static_cast<ULONG_PTR>(
      platform::backend::CurrentWindowBackend().DisplayWindow(top_level));
  return *display_window != 0;
}

}  // extern "C"
