// AM_MEDIA_TYPE memory helpers: format blocks are task memory, so a type can
// be freed by whichever module receives it.

#include <string.h>

#include "platform/dshow/media_types.h"

extern "C" {

// Frees what the structure holds but not the structure itself, which may live on the stack. Size
// and pointers are cleared, so a second call finds nothing to release.
void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt) {
  if (mt.cbFormat != 0 || mt.pbFormat)
    CoTaskMemFree(mt.pbFormat);
  mt.cbFormat = 0;
  mt.pbFormat = nullptr;
  if (mt.pUnk) {
    mt.pUnk->Release();
    mt.pUnk = nullptr;
  }
}

void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt) {
  if (!pmt)
    return;
  FreeMediaType(*pmt);
  CoTaskMemFree(pmt);
}

HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* pmtTarget,
                             const AM_MEDIA_TYPE* pmtSource) {
  if (!pmtTarget || !pmtSource)
    return E_POINTER;
  if (pmtTarget == pmtSource)
    return S_OK;
  *pmtTarget = *pmtSource;
  // The format counts only when both size and pointer are set; otherwise the copy gets neither.
  if (pmtSource->cbFormat != 0 && pmtSource->pbFormat) {
    pmtTarget->pbFormat =
        static_cast<BYTE*>(CoTaskMemAlloc(pmtSource->cbFormat));
    if (!pmtTarget->pbFormat) {
      // The structure copy brought over the source's pUnk without a reference of its own; left in
      // place, a later FreeMediaType on the target would release one never taken.
      pmtTarget->cbFormat = 0;
      pmtTarget->pUnk = nullptr;
      return E_OUTOFMEMORY;
    }
    memcpy(pmtTarget->pbFormat, pmtSource->pbFormat, pmtSource->cbFormat);
  } else {
    pmtTarget->cbFormat = 0;
    pmtTarget->pbFormat = nullptr;
  }
  if (pmtTarget->pUnk)
    pmtTarget->pUnk->AddRef();
  return S_OK;
}

AM_MEDIA_TYPE* WINAPI CreateMediaType(AM_MEDIA_TYPE const* pSrc) {
  if (!pSrc)
    return nullptr;
  auto* created =
      static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!created)
    return nullptr;
  if (FAILED(CopyMediaType(created, pSrc))) {
    // A failed copy leaves no format block or reference behind, so only the structure is freed.
    CoTaskMemFree(created);
    return nullptr;
  }
  return created;
}

}  // extern "C"
