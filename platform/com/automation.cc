// BSTR and VARIANT.

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <limits>

#include "platform/oleauto.h"

namespace {

// The byte count is stored in the four bytes before the text; the block
// starts a further four bytes earlier so that the text stays aligned for
// WCHAR.
constexpr size_t kHeader = 8;

BSTR Allocate(const OLECHAR* text, size_t length) {
  // The limit counts the header and the terminator as well as the text, so the largest accepted
  // length gives a block of at most the 32-bit maximum. Neither the stored byte count nor the sum
  // passed to CoTaskMemAlloc can wrap.
  if (length >
      (std::numeric_limits<uint32_t>::max() - kHeader) / sizeof(OLECHAR) - 1)
    return nullptr;
  size_t bytes = length * sizeof(OLECHAR);
  BYTE* block =
      static_cast<BYTE*>(CoTaskMemAlloc(kHeader + bytes + sizeof(OLECHAR)));
  if (!block)
    return nullptr;
  uint32_t count = static_cast<uint32_t>(bytes);
  // The count fills bytes 4 to 7 of the block, directly before the text, where SysStringByteLen
  // reads it back.
  memcpy(block + kHeader - sizeof(count), &count, sizeof(count));
  BSTR result = reinterpret_cast<BSTR>(block + kHeader);
  if (text)
    memcpy(result, text, bytes);
  else
    memset(result, 0, bytes);
  // The terminator is not part of the stored count.
  result[length] = L'\0';
  return result;
}

}  // namespace

extern "C" {

BSTR WINAPI SysAllocString(const OLECHAR* psz) {
  if (!psz)
    return nullptr;
  return Allocate(psz, wcslen(psz));
}

BSTR WINAPI SysAllocStringLen(const OLECHAR* psz, UINT ui) {
  return Allocate(psz, ui);
}

void WINAPI SysFreeString(BSTR bstr) {
  // The block starts kHeader bytes before the text, and that address is the one CoTaskMemAlloc
  // returned.
  if (bstr)
    CoTaskMemFree(reinterpret_cast<BYTE*>(bstr) - kHeader);
}

UINT WINAPI SysStringByteLen(BSTR bstr) {
  if (!bstr)
    return 0;
  uint32_t count;
  memcpy(&count, reinterpret_cast<BYTE*>(bstr) - sizeof(count), sizeof(count));
  return count;
}

UINT WINAPI SysStringLen(BSTR bstr) {
  return SysStringByteLen(bstr) / sizeof(OLECHAR);
}

void WINAPI VariantInit(VARIANTARG* pvarg) {
  if (!pvarg)
    return;
  memset(pvarg, 0, sizeof(*pvarg));
  pvarg->vt = VT_EMPTY;
}

HRESULT WINAPI VariantClear(VARIANTARG* pvarg) {
  if (!pvarg)
    return E_INVALIDARG;
  // A by-reference variant does not own what it points to, so it is reset without a release.
  if (!(pvarg->vt & VT_BYREF)) {
    switch (pvarg->vt) {
      case VT_BSTR:
        SysFreeString(pvarg->bstrVal);
        break;
      case VT_UNKNOWN:
      case VT_DISPATCH:
        if (pvarg->punkVal)
          pvarg->punkVal->Release();
        break;
      default:
        break;
    }
  }
  VariantInit(pvarg);
  return S_OK;
}

HRESULT WINAPI VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
  if (!pvargDest || !pvargSrc)
    return E_INVALIDARG;
  if (pvargDest == pvargSrc)
    return S_OK;
  // The duplicate is built in a local, so a failed string allocation leaves the destination as it
  // was.
  VARIANT copy = *pvargSrc;
  if (!(copy.vt & VT_BYREF)) {
    if (copy.vt == VT_BSTR && copy.bstrVal) {
      // Copying by stored length keeps text after an embedded null.
      copy.bstrVal =
          SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
      if (!copy.bstrVal)
        return E_OUTOFMEMORY;
    } else if ((copy.vt == VT_UNKNOWN || copy.vt == VT_DISPATCH) &&
               copy.punkVal) {
      copy.punkVal->AddRef();
    }
  }
  // The destination is cleared after the source's reference is taken: if both hold the same
  // object, its count cannot reach zero in between.
  VariantClear(pvargDest);
  *pvargDest = copy;
  return S_OK;
}

}  // extern "C"
