// Device contexts, objects and their state: the calls of platform/gdi.h
// that do not draw.

#include <string.h>

#include "platform/backend/window_backend.h"
#include "platform/errors.h"
#include "platform/gdi.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc_lookup.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/font.h"
#include "platform/gdi/stock_objects.h"
#include "platform/gdi/window_surfaces.h"
#include "platform/kernel.h"
#include "platform/sysinfo.h"

using platform::HandleTable;
using platform::ObjectType;
using platform::gdi::Bitmap;
using platform::gdi::Brush;
using platform::gdi::DcOrError;
using platform::gdi::DeviceContext;
using platform::gdi::Font;
using platform::gdi::GdiKind;
using platform::gdi::GdiLock;
using platform::gdi::GdiObject;
using platform::gdi::InsertObject;
using platform::gdi::LookupObject;
using platform::gdi::Pen;

namespace {

// The mutex is not recursive. NewDc and DcOrError therefore expect the caller to hold it, while
// SetOrigin, GetOrigin, SetDcValue and GetDcValue take it themselves and must not be called with
// it held.
typedef std::lock_guard<std::mutex> GdiHold;

// A memory DC is built with a null surface. The other kinds share the surface that belongs to the
// window, and creation fails when there is none. GetDC(nullptr) arrives here with a null hwnd and
// the desktop kind.
HDC NewDc(DeviceContext::Kind kind, HWND hwnd) {
  std::shared_ptr<platform::gdi::Bitmap> surface;
  if (kind != DeviceContext::Kind::kMemory) {
    surface = platform::gdi::SurfaceForWindow(hwnd);
    if (!surface) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  }
  return static_cast<HDC>(HandleTable::Get().Insert(
      std::make_shared<DeviceContext>(kind, hwnd, std::move(surface))));
}

// The member pointer selects the viewport or the window origin, so one body serves both. With an
// origin of (10, 5), offsetting by (3, -2) stores (13, 3) and hands back (10, 5); without |offset|
// it stores (3, -2).
BOOL SetOrigin(HDC hdc,
               POINT DeviceContext::*field,
               int x,
               int y,
               LPPOINT previous,
               bool offset) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return FALSE;
  // This is a reference into the DC, so |previous| has to be filled before the assignment below
  // overwrites the old value.
  POINT& origin = (*dc).*field;
  if (previous)
    *previous = origin;
  origin = offset ? POINT{origin.x + x, origin.y + y} : POINT{x, y};
  return TRUE;
}

BOOL GetOrigin(HDC hdc, POINT DeviceContext::*field, LPPOINT point) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc || !point)
    return FALSE;
  *point = (*dc).*field;
  return TRUE;
}

// Stores |value| unchecked, so callers with a restricted set of modes validate first. |failure|
// should be a value the field does not normally hold, or callers cannot tell an error from a
// previous value: CLR_INVALID for colours, where 0 is black, and 0 for modes.
template <typename T>
T SetDcValue(HDC hdc, T DeviceContext::*field, T value, T failure) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return failure;
  T previous = (*dc).*field;
  (*dc).*field = value;
  return previous;
}

template <typename T>
T GetDcValue(HDC hdc, T DeviceContext::*field, T failure) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  return dc ? (*dc).*field : failure;
}

}  // namespace

namespace platform {
namespace gdi {

// Sets the last error itself, so callers only return their own failure value. The shared pointer
// keeps the DC alive for the caller even after its handle is removed from the table.
std::shared_ptr<DeviceContext> DcOrError(HDC hdc) {
  auto dc = HandleTable::Get().LookupAs<DeviceContext>(
      hdc, ObjectType::kDeviceContext);
  if (!dc)
    SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

}  // namespace gdi
}  // namespace platform

// |hdc| is only checked for validity and nothing is taken from it; null is accepted and gives the
// same kind of memory DC.
HDC WINAPI CreateCompatibleDC(HDC hdc) {
  GdiHold hold(GdiLock());
  if (hdc && !DcOrError(hdc))
    return nullptr;
  return NewDc(DeviceContext::Kind::kMemory, nullptr);
}

BOOL WINAPI DeleteDC(HDC hdc) {
  GdiHold hold(GdiLock());
  if (!DcOrError(hdc))
    return FALSE;
  HandleTable::Get().Remove(hdc);
  return TRUE;
}

// Each call creates a new DC with its own handle and state, so colours or origins set on an
// earlier DC do not carry over, and each handle needs its own ReleaseDC.
HDC WINAPI GetDC(HWND hWnd) {
  GdiHold hold(GdiLock());
  return NewDc(
      hWnd ? DeviceContext::Kind::kWindow : DeviceContext::Kind::kDesktop,
      hWnd);
}

HDC WINAPI GetWindowDC(HWND hWnd) {
  // Windows here have no frame: the window's DC is its client DC.
  return GetDC(hWnd);
}

// |hWnd| must be the one given to GetDC, null for the desktop. On a mismatch the result is 0 and
// the DC stays valid. The lookup bypasses DcOrError, so this function sets no last error of its
// own.
int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
  {
    GdiHold hold(GdiLock());
    auto dc = HandleTable::Get().LookupAs<DeviceContext>(
        hDC, ObjectType::kDeviceContext);
    // Memory DCs are deleted with DeleteDC, not released.
    if (!dc || dc->kind() == DeviceContext::Kind::kMemory || dc->hwnd() != hWnd)
      return 0;
    HandleTable::Get().Remove(hDC);
  }
  // What was drawn into a window's DC is shown (the backend reads the
  // surface under the GDI lock, so it is told after it was let go); a
  // layered window shows the picture it was given instead.
  if (hWnd && platform::gdi::SurfaceShown(hWnd))
    platform::backend::CurrentWindowBackend().ContentChanged(hWnd, nullptr);
  return 1;
}

// The object's kind decides what it replaces in the DC. Callers keep the returned handle and
// select it back before deleting their own object, because DeleteObject refuses anything still
// selected.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return nullptr;
  std::shared_ptr<GdiObject> object = LookupObject(h);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (object->kind() == GdiKind::kRegion) {
    // Clip regions are not provided: the platform's answer for a region
    // that cannot be selected.
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(ERROR));
  }
  return dc->Select(h, object);
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return nullptr;
  switch (type) {
    // A window or desktop DC was given its surface as a pointer by NewDc, not as a selected bitmap
    // handle, so there is no handle to report.
    case OBJ_BITMAP:
      return dc->kind() == DeviceContext::Kind::kMemory
                 ? dc->Current(GdiKind::kBitmap)
                 : nullptr;
    case OBJ_BRUSH:
      return dc->Current(GdiKind::kBrush);
    case OBJ_PEN:
      return dc->Current(GdiKind::kPen);
    case OBJ_FONT:
      return dc->Current(GdiKind::kFont);
    default:
      return nullptr;
  }
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return 0;
  switch (index) {
    // Fixed, whatever the monitor. The usual point size conversion MulDiv(12, 96, 72) thus gives
    // 16 pixels.
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    // A memory DC answers with the screen size, not with that of its selected bitmap; other DCs
    // answer with the size of the surface they draw on.
    case HORZRES:
      return dc->kind() == DeviceContext::Kind::kMemory
                 ? GetSystemMetrics(SM_CXSCREEN)
                 : dc->surface()->width();
    case VERTRES:
      return dc->kind() == DeviceContext::Kind::kMemory
                 ? GetSystemMetrics(SM_CYSCREEN)
                 : dc->surface()->height();
    case BITSPIXEL:
      // Depths other than 1 are reported as 32, so a DC with a 24-bit DIB selected also answers
      // 32. GetObjectW gives the real depth.
      return dc->surface()->bits_per_pixel() == 1 ? 1 : 32;
    case PLANES:
      return 1;
    default:
      return 0;
  }
}

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetOrigin(hdc, &DeviceContext::viewport_org_, x, y, lppt, false);
}

BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetOrigin(hdc, &DeviceContext::viewport_org_, x, y, lppt, true);
}

BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint) {
  return GetOrigin(hdc, &DeviceContext::viewport_org_, lppoint);
}

BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetOrigin(hdc, &DeviceContext::window_org_, x, y, lppt, false);
}

BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint) {
  return GetOrigin(hdc, &DeviceContext::window_org_, lppoint);
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  return SetDcValue<COLORREF>(hdc, &DeviceContext::text_color_, color,
                              CLR_INVALID);
}

COLORREF WINAPI GetTextColor(HDC hdc) {
  return GetDcValue<COLORREF>(hdc, &DeviceContext::text_color_, CLR_INVALID);
}

// Besides text, this colour matters to blits: copying from a monochrome source writes it for 1
// bits and the text colour for 0 bits.
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  return SetDcValue<COLORREF>(hdc, &DeviceContext::bk_color_, color,
                              CLR_INVALID);
}

COLORREF WINAPI GetBkColor(HDC hdc) {
  return GetDcValue<COLORREF>(hdc, &DeviceContext::bk_color_, CLR_INVALID);
}

// The mode is checked before the handle, so a bad mode on a bad handle reports
// ERROR_INVALID_PARAMETER. Zero can signal failure because neither accepted mode has that value.
int WINAPI SetBkMode(HDC hdc, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return SetDcValue<int>(hdc, &DeviceContext::bk_mode_, mode, 0);
}

int WINAPI GetBkMode(HDC hdc) {
  return GetDcValue<int>(hdc, &DeviceContext::bk_mode_, 0);
}

int WINAPI SetPolyFillMode(HDC hdc, int mode) {
  if (mode != ALTERNATE && mode != WINDING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return SetDcValue<int>(hdc, &DeviceContext::poly_fill_mode_, mode, 0);
}

int WINAPI GetPolyFillMode(HDC hdc) {
  return GetDcValue<int>(hdc, &DeviceContext::poly_fill_mode_, 0);
}

int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  // The stretch modes are consecutive numbers from BLACKONWHITE to HALFTONE, which is why a range
  // check is enough here.
  if (mode < BLACKONWHITE || mode > HALFTONE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return SetDcValue<int>(hdc, &DeviceContext::stretch_mode_, mode, 0);
}

int WINAPI GetStretchBltMode(HDC hdc) {
  return GetDcValue<int>(hdc, &DeviceContext::stretch_mode_, 0);
}

HGDIOBJ WINAPI GetStockObject(int i) {
  GdiHold hold(GdiLock());
  return platform::gdi::StockObject(i);
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  GdiHold hold(GdiLock());
  std::shared_ptr<GdiObject> object = LookupObject(ho);
  if (!object || object->kind() == GdiKind::kIcon) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Deleting a stock object reports success but leaves the handle in the table, so it stays usable
  // for everyone else holding it.
  if (object->stock())
    return TRUE;
  // Documented: an object still selected into a DC is not deleted.
  if (object->selected_count() > 0)
    return FALSE;
  HandleTable::Get().Remove(ho);
  return TRUE;
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
  GdiHold hold(GdiLock());
  // DCs share the handle table but carry their own object type, so they are recognised here before
  // the handle is looked up as a GDI object.
  std::shared_ptr<platform::Object> any = HandleTable::Get().Lookup(h);
  if (any && any->type() == ObjectType::kDeviceContext) {
    auto dc = std::static_pointer_cast<DeviceContext>(any);
    return dc->kind() == DeviceContext::Kind::kMemory ? OBJ_MEMDC : OBJ_DC;
  }
  std::shared_ptr<GdiObject> object = LookupObject(h);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (object->kind()) {
    case GdiKind::kBitmap:
      return OBJ_BITMAP;
    case GdiKind::kBrush:
      return OBJ_BRUSH;
    case GdiKind::kPen:
      return OBJ_PEN;
    case GdiKind::kFont:
      return OBJ_FONT;
    case GdiKind::kRegion:
      return OBJ_REGION;
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
  }
}

// Builds the description that matches the object's kind and returns the number of bytes copied, or
// the size needed when |pv| is null.
int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv) {
  GdiHold hold(GdiLock());
  std::shared_ptr<GdiObject> object = LookupObject(h);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // A short buffer gets a truncated copy: with |c| 4, a LOGBRUSH yields only its style field and
  // the result is 4. Rejecting zero and negative counts also keeps a negative size from reaching
  // memcpy, where it would become huge.
  auto copy_out = [&](const void* data, int size) -> int {
    if (!pv)
      return size;
    if (c < size) {
      // DIBSECTION readers may ask for the BITMAP part only.
      if (c <= 0)
        return 0;
      size = c;
    }
    memcpy(pv, data, size);
    return size;
  };
  switch (object->kind()) {
    case GdiKind::kBitmap: {
      auto bitmap = std::static_pointer_cast<Bitmap>(object);
      DIBSECTION section = {};
      section.dsBm.bmWidth = bitmap->width();
      section.dsBm.bmHeight = bitmap->height();
      section.dsBm.bmWidthBytes = bitmap->stride();
      section.dsBm.bmPlanes = 1;
      section.dsBm.bmBitsPixel = static_cast<WORD>(bitmap->bits_per_pixel());
      // For a bitmap that is not a DIB, bmBits stays null from the zero initialisation, so callers
      // get no direct access to its pixels.
      if (!bitmap->dib())
        return copy_out(&section.dsBm, static_cast<int>(sizeof(BITMAP)));
      section.dsBm.bmBits = bitmap->bits();
      section.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
      // The sign carries the row order: a DIB two rows high gives 2 when bottom-up and -2 when
      // top-down, while bmHeight above is 2 in both cases.
      section.dsBmih.biWidth = bitmap->width();
      section.dsBmih.biHeight =
          bitmap->bottom_up() ? bitmap->height() : -bitmap->height();
      section.dsBmih.biPlanes = 1;
      section.dsBmih.biBitCount = static_cast<WORD>(bitmap->bits_per_pixel());
      section.dsBmih.biCompression = BI_RGB;
      section.dsBmih.biSizeImage = static_cast<DWORD>(bitmap->size_bytes());
      // BITMAP is the first member of DIBSECTION, so one address serves both sizes. A buffer too
      // small for the whole structure gets just the BITMAP part, never a partly filled header. A
      // size query also answers with the BITMAP size.
      int size = c >= static_cast<int>(sizeof(DIBSECTION))
                     ? static_cast<int>(sizeof(DIBSECTION))
                     : static_cast<int>(sizeof(BITMAP));
      return copy_out(&section, pv ? size : static_cast<int>(sizeof(BITMAP)));
    }
    case GdiKind::kBrush: {
      auto brush = std::static_pointer_cast<Brush>(object);
      LOGBRUSH logbrush = {
          static_cast<UINT>(brush->null() ? BS_NULL : BS_SOLID), brush->color(),
          0};
      return copy_out(&logbrush, static_cast<int>(sizeof(logbrush)));
    }
    case GdiKind::kPen: {
      auto pen = std::static_pointer_cast<Pen>(object);
      // A LOGPEN stores its width as a POINT of which only x is used, hence the 0 for y.
      LOGPEN logpen = {static_cast<UINT>(pen->style()), POINT{pen->width(), 0},
                       pen->color()};
      return copy_out(&logpen, static_cast<int>(sizeof(logpen)));
    }
    case GdiKind::kFont: {
      auto font = std::static_pointer_cast<Font>(object);
      return copy_out(&font->logfont(), static_cast<int>(sizeof(LOGFONTW)));
    }
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
  }
}

// The mask drops the top byte, so 0xFF112233 is stored as 0x112233 and GetObjectW returns the
// colour in that form.
HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  GdiHold hold(GdiLock());
  return static_cast<HBRUSH>(
      InsertObject(std::make_shared<Brush>(false, color & 0xFFFFFF)));
}

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  if (iStyle != PS_SOLID && iStyle != PS_NULL) {
    // Dashed and other styles are not provided.
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return nullptr;
  }
  // Widths below 1, including 0 and negative ones, become 1, so a solid pen is at least one pixel
  // wide.
  GdiHold hold(GdiLock());
  return static_cast<HPEN>(InsertObject(std::make_shared<Pen>(
      iStyle, cWidth < 1 ? 1 : cWidth, color & 0xFFFFFF)));
}

BOOL WINAPI GdiFlush(void) {
  // Every call has finished drawing when it returns.
  return TRUE;
}

// Returns -1 for a zero denominator and for a result outside 32 bits; as -1 is also a possible
// quotient, callers cannot tell these apart by value.
int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0)
    return -1;
  // Widening first keeps the product exact: it is at most 2^62 in size, which leaves room for
  // adding |half|. It also lets a denominator of INT32_MIN be negated.
  int64_t product = int64_t{nNumber} * nNumerator;
  // Rounded half away from zero, as documented.
  int64_t half = (nDenominator < 0 ? -int64_t{nDenominator} : nDenominator) / 2;
  bool negative = (product < 0) != (nDenominator < 0);
  // Rounding works on magnitudes and the sign is put back afterwards. For 5 * 1 / 2, half is 1 and
  // (5 + 1) / 2 is 3; for -5 the same steps give 3, then -3.
  int64_t magnitude = (product < 0 ? -product : product) + half;
  int64_t quotient =
      magnitude / (nDenominator < 0 ? -int64_t{nDenominator} : nDenominator);
  if (negative)
    quotient = -quotient;
  if (quotient > INT32_MAX || quotient < INT32_MIN)
    return -1;
  return static_cast<int>(quotient);
}
