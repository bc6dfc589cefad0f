// OleDuplicateData and ReleaseStgMedium. Media of bitmaps and metafiles
// are not provided here: duplicating them fails, and releasing one frees
// the bitmap only.

#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/ole.h"

extern "C" {

HANDLE WINAPI OleDuplicateData(HANDLE hSrc, CLIPFORMAT cfFormat, UINT uiFlags) {
  if (!hSrc)
    return nullptr;
  if (cfFormat == CF_BITMAP || cfFormat == CF_METAFILEPICT ||
      cfFormat == CF_ENHMETAFILE) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return nullptr;
  }
  SIZE_T size = GlobalSize(hSrc);
  if (!size)
    return nullptr;  // Not a global block.
  if (!uiFlags)
    uiFlags = GMEM_MOVEABLE | GMEM_DDESHARE;
  HGLOBAL copy = GlobalAlloc(uiFlags, size);
  if (!copy)
    return nullptr;
  memcpy(GlobalLock(copy), GlobalLock(hSrc), size);
  GlobalUnlock(hSrc);
  GlobalUnlock(copy);
  return copy;
}

void WINAPI ReleaseStgMedium(LPSTGMEDIUM pmedium) {
  if (!pmedium)
    return;
  IUnknown* release = pmedium->pUnkForRelease;
  switch (pmedium->tymed) {
    case TYMED_HGLOBAL:
      if (!release && pmedium->hGlobal)
        GlobalFree(pmedium->hGlobal);
      break;
    case TYMED_GDI:
      if (!release && pmedium->hBitmap)
        DeleteObject(pmedium->hBitmap);
      break;
    case TYMED_FILE:
      // The receiver owns a file given without an object to release.
      if (pmedium->lpszFileName) {
        if (!release)
          DeleteFileW(pmedium->lpszFileName);
        CoTaskMemFree(pmedium->lpszFileName);
      }
      break;
    case TYMED_ISTREAM:
    case TYMED_ISTORAGE:
      // Both interfaces derive from IUnknown alone, so the pointer is one.
      if (pmedium->pstm)
        reinterpret_cast<IUnknown*>(pmedium->pstm)->Release();
      break;
    default:
      break;
  }
  if (release)
    release->Release();
  *pmedium = STGMEDIUM{};
}

}  // extern "C"
