/*
 * Gives AM_MEDIA_TYPE value semantics: the object owns its format block, copies it deeply and
 * frees it on destruction. Constructors and assignments go through Set, while the buffer methods
 * replace the block directly. Format blocks come from CoTaskMemAlloc and must be released with
 * CoTaskMemFree.
 */
#include "platform/dshow/baseclasses/media_type.h"

#include <string.h>

CMediaType::CMediaType() {
  InitMediaType();
}

CMediaType::CMediaType(const GUID* type) {
  InitMediaType();
  majortype = *type;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& type, HRESULT* phr) {
  InitMediaType();
  HRESULT hr = Set(type);
  if (phr && FAILED(hr))
    *phr = hr;
}

CMediaType::CMediaType(const CMediaType& type, HRESULT* phr) {
  InitMediaType();
  HRESULT hr = Set(type);
  if (phr && FAILED(hr))
    *phr = hr;
}

CMediaType::~CMediaType() {
  FreeMediaType(*this);
}

// Frees nothing, so call it only while no format block is owned; otherwise the pointer to the
// block is lost.
void CMediaType::InitMediaType() {
  memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
  lSampleSize = 1;
  bFixedSizeSamples = TRUE;
}

CMediaType& CMediaType::operator=(const CMediaType& type) {
  Set(type);
  return *this;
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& type) {
  Set(type);
  return *this;
}

HRESULT CMediaType::Set(const CMediaType& type) {
  return Set(static_cast<const AM_MEDIA_TYPE&>(type));
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& type) {
  // Self-assignment must stop here, because the next step frees the block that would be copied.
  if (&type == this)
    return S_OK;
  FreeMediaType(*this);
  HRESULT hr = CopyMediaType(this, &type);
  // The old contents are already gone, so a failed copy leaves a blank type.
  if (FAILED(hr))
    InitMediaType();
  return hr;
}

// Sample size and the fixed-size flag take no part in the comparison.
bool CMediaType::operator==(const CMediaType& type) const {
  return IsEqualGUID(majortype, type.majortype) &&
         IsEqualGUID(subtype, type.subtype) &&
         IsEqualGUID(formattype, type.formattype) &&
         cbFormat == type.cbFormat &&
         (cbFormat == 0 || memcmp(pbFormat, type.pbFormat, cbFormat) == 0);
}

void CMediaType::SetSampleSize(ULONG sz) {
  if (sz == 0) {
    SetVariableSize();
  } else {
    bFixedSizeSamples = TRUE;
    lSampleSize = sz;
  }
}

BOOL CMediaType::SetFormat(const BYTE* pFormat, ULONG length) {
  if (!AllocFormatBuffer(length) && length)
    return FALSE;
  if (length)
    memcpy(pbFormat, pFormat, length);
  return TRUE;
}

void CMediaType::ResetFormatBuffer() {
  CoTaskMemFree(pbFormat);
  pbFormat = nullptr;
  cbFormat = 0;
}

// The new block is obtained before the old one is freed, so a failure leaves the type unchanged.
// Old bytes are not carried over.
BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
  if (cbFormat == length && pbFormat)
    return pbFormat;
  BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
  if (!block)
    return nullptr;
  CoTaskMemFree(pbFormat);
  pbFormat = block;
  cbFormat = length;
  return block;
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
  if (cbFormat == length && pbFormat)
    return pbFormat;
  BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
  if (!block)
    return nullptr;
  if (pbFormat) {
    // Growing from 40 to 60 bytes copies 40 and leaves the last 20 unset; shrinking to 20 copies
    // 20.
    memcpy(block, pbFormat, cbFormat < length ? cbFormat : length);
    CoTaskMemFree(pbFormat);
  }
  pbFormat = block;
  cbFormat = length;
  return block;
}

// A GUID_NULL field in ptype matches anything. Format blocks are compared only when ptype names a
// format type.
BOOL CMediaType::MatchesPartial(const CMediaType* ptype) const {
  if (!IsEqualGUID(ptype->majortype, GUID_NULL) &&
      !IsEqualGUID(majortype, ptype->majortype))
    return FALSE;
  if (!IsEqualGUID(ptype->subtype, GUID_NULL) &&
      !IsEqualGUID(subtype, ptype->subtype))
    return FALSE;
  if (!IsEqualGUID(ptype->formattype, GUID_NULL)) {
    if (!IsEqualGUID(formattype, ptype->formattype) ||
        cbFormat != ptype->cbFormat ||
        (cbFormat && memcmp(pbFormat, ptype->pbFormat, cbFormat) != 0))
      return FALSE;
  }
  return TRUE;
}

// A null subtype alone doesn't count as partial.
BOOL CMediaType::IsPartiallySpecified() const {
  return IsEqualGUID(majortype, GUID_NULL) ||
         IsEqualGUID(formattype, GUID_NULL);
}
