// CMediaType: an AM_MEDIA_TYPE that owns its format block.

#ifndef PLATFORM_DSHOW_BASECLASSES_MEDIA_TYPE_H_
#define PLATFORM_DSHOW_BASECLASSES_MEDIA_TYPE_H_

#include "platform/dshow/media_types.h"

class PLATFORM_EXPORT CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType();
  explicit CMediaType(const GUID* majortype);
  CMediaType(const AM_MEDIA_TYPE& type, HRESULT* phr = nullptr);
  CMediaType(const CMediaType& type, HRESULT* phr = nullptr);
  ~CMediaType();

  CMediaType& operator=(const CMediaType& type);
  CMediaType& operator=(const AM_MEDIA_TYPE& type);
  // Same major type, subtype, format type and format bytes.
  bool operator==(const CMediaType& type) const;
  bool operator!=(const CMediaType& type) const { return !(*this == type); }

  HRESULT Set(const CMediaType& type);
  HRESULT Set(const AM_MEDIA_TYPE& type);
  BOOL IsValid() const { return !IsEqualGUID(majortype, GUID_NULL); }

  const GUID* Type() const { return &majortype; }
  void SetType(const GUID* ptype) { majortype = *ptype; }
  const GUID* Subtype() const { return &subtype; }
  void SetSubtype(const GUID* ptype) { subtype = *ptype; }
  BOOL IsFixedSize() const { return bFixedSizeSamples; }
  BOOL IsTemporalCompressed() const { return bTemporalCompression; }
  ULONG GetSampleSize() const { return bFixedSizeSamples ? lSampleSize : 0; }
  void SetSampleSize(ULONG sz);
  void SetVariableSize() { bFixedSizeSamples = FALSE; }
  void SetTemporalCompression(BOOL bCompressed) {
    bTemporalCompression = bCompressed;
  }

  const GUID* FormatType() const { return &formattype; }
  void SetFormatType(const GUID* pformattype) { formattype = *pformattype; }
  BYTE* Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
  // Copies |length| bytes into a new format block.
  BOOL SetFormat(const BYTE* pFormat, ULONG length);
  void ResetFormatBuffer();
  // A format block of |length| bytes (kept when already that size);
  // NULL when out of memory.
  BYTE* AllocFormatBuffer(ULONG length);
  BYTE* ReallocFormatBuffer(ULONG length);

  void InitMediaType();
  // Same major type and, unless GUID_NULL in |ptype|, subtype.
  BOOL MatchesPartial(const CMediaType* ptype) const;
  BOOL IsPartiallySpecified() const;
};

#endif  // PLATFORM_DSHOW_BASECLASSES_MEDIA_TYPE_H_
