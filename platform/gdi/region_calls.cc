// Regions: making, combining, moving and reading them back.

#include <string.h>

#include "platform/errors.h"
#include "platform/gdi.h"
#include "platform/gdi/path.h"
#include "platform/gdi/region.h"
#include "platform/kernel.h"

using platform::gdi::GdiKind;
using platform::gdi::GdiLock;
using platform::gdi::InsertObject;
using platform::gdi::LookupObjectAs;
using platform::gdi::Region;

namespace {

// Held from its declaration until the call returns, so looking a handle up and using its object
// are one step for other threads. std::mutex is not recursive: code running under a hold must not
// call another of these entry points.
typedef std::lock_guard<std::mutex> GdiHold;

// Runs under the caller's hold. A failed lookup sets the last error here, so callers need only
// return their own failure value.
std::shared_ptr<Region> RegionOrError(HRGN hrgn) {
  auto region = LookupObjectAs<Region>(hrgn, GdiKind::kRegion);
  if (!region)
    SetLastError(ERROR_INVALID_HANDLE);
  return region;
}

HRGN NewRegion(const RECT& rect) {
  auto region = std::make_shared<Region>();
  region->SetRect(rect);
  return static_cast<HRGN>(InsertObject(region));
}

}  // namespace

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
  GdiHold hold(GdiLock());
  return NewRegion(RECT{x1, y1, x2, y2});
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect) {
  if (!lprect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  GdiHold hold(GdiLock());
  return NewRegion(*lprect);
}

HRGN WINAPI CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
  // Runs before pptl[0] is read, so a null array or a count of zero or less never reaches the
  // path.
  if (!pptl || cPoint < 2 || (iMode != ALTERNATE && iMode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  platform::gdi::Path path;
  // No line back to the start is added: for a square of four points i runs from 1 to 3, and
  // ToRects fills the figure as if it were closed.
  path.MoveTo(pptl[0].x, pptl[0].y);
  for (int i = 1; i < cPoint; ++i)
    path.LineTo(pptl[i].x, pptl[i].y);
  GdiHold hold(GdiLock());
  auto region = std::make_shared<Region>();
  region->SetRects(path.ToRects(iMode));
  return static_cast<HRGN>(InsertObject(region));
}

BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
  GdiHold hold(GdiLock());
  auto region = RegionOrError(hrgn);
  if (!region)
    return FALSE;
  region->SetRect(RECT{left, top, right, bottom});
  return TRUE;
}

int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
  if (iMode < RGN_AND || iMode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  GdiHold hold(GdiLock());
  auto dest = RegionOrError(hrgnDst);
  auto a = RegionOrError(hrgnSrc1);
  std::shared_ptr<Region> b;
  // RGN_COPY has one source, so hrgnSrc2 is not looked up and a null there neither fails the call
  // nor sets an error.
  if (iMode != RGN_COPY)
    b = RegionOrError(hrgnSrc2);
  if (!dest || !a || (iMode != RGN_COPY && !b))
    return ERROR;
  // The operands may be the destination itself: combine into a new region.
  Region result;
  // A failure here leaves the destination as it was, since only the local result has been written
  // to.
  if (!result.Combine(*a, b.get(), iMode))
    return ERROR;
  // Copies into the existing object, so hrgnDst goes on naming the same region.
  dest->Combine(result, nullptr, RGN_COPY);
  return dest->Complexity();
}

int WINAPI OffsetRgn(HRGN hrgn, int x, int y) {
  GdiHold hold(GdiLock());
  auto region = RegionOrError(hrgn);
  if (!region)
    return ERROR;
  region->Offset(x, y);
  return region->Complexity();
}

int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc) {
  GdiHold hold(GdiLock());
  auto region = RegionOrError(hrgn);
  if (!region || !lprc)
    return ERROR;
  *lprc = region->Box();
  return region->Complexity();
}

BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y) {
  GdiHold hold(GdiLock());
  auto region = RegionOrError(hrgn);
  return region && region->Contains(x, y);
}

BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect) {
  GdiHold hold(GdiLock());
  auto region = RegionOrError(hrgn);
  return region && lprect && region->Overlaps(*lprect);
}

BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2) {
  GdiHold hold(GdiLock());
  auto a = RegionOrError(hrgn1);
  auto b = RegionOrError(hrgn2);
  // ERROR is 0, the same value as FALSE, so a bad handle reads as "not equal"; the last error set
  // by the lookup tells why.
  if (!a || !b)
    return ERROR;
  return a->Equals(*b);
}

DWORD WINAPI GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData) {
  GdiHold hold(GdiLock());
  auto region = RegionOrError(hrgn);
  if (!region)
    return 0;
  std::vector<RECT> rects = region->Rects();
  DWORD rect_bytes = static_cast<DWORD>(rects.size() * sizeof(RECT));
  DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER)) + rect_bytes;
  // A null buffer asks for the size alone, whatever nCount says: the header plus one RECT for each
  // rectangle.
  if (!lpRgnData)
    return needed;
  if (nCount < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  lpRgnData->rdh.dwSize = sizeof(RGNDATAHEADER);
  lpRgnData->rdh.iType = RDH_RECTANGLES;
  lpRgnData->rdh.nCount = static_cast<DWORD>(rects.size());
  lpRgnData->rdh.nRgnSize = rect_bytes;
  lpRgnData->rdh.rcBound = region->Box();
  // An empty vector's data() may be null, which memcpy does not allow even for zero bytes.
  if (!rects.empty())
    memcpy(lpRgnData->Buffer, rects.data(), rect_bytes);
  return needed;
}
