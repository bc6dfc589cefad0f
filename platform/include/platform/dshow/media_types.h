// Media types and the audio format blocks, with the platform's byte layouts
// (WAVEFORMATEX is 18 bytes, WAVEFORMATEXTENSIBLE 40).

#ifndef PLATFORM_DSHOW_MEDIA_TYPES_H_
#define PLATFORM_DSHOW_MEDIA_TYPES_H_

#include "platform/com.h"
#include "platform/dshow/guids.h"

// 100-nanosecond units.
typedef LONGLONG REFERENCE_TIME;
typedef double REFTIME;
#define UNITS 10000000LL
#define MILLISECONDS (UNITS / 1000)
#define MAX_TIME 0x7FFFFFFFFFFFFFFFLL

typedef struct _AMMediaType {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  GUID formattype;
  IUnknown* pUnk;
  ULONG cbFormat;
  BYTE* pbFormat;  // CoTaskMemAlloc'd
} AM_MEDIA_TYPE;

#define WAVE_FORMAT_PCM 0x0001
#define WAVE_FORMAT_IEEE_FLOAT 0x0003
#define WAVE_FORMAT_MPEG 0x0050
#define WAVE_FORMAT_MPEGLAYER3 0x0055
#define WAVE_FORMAT_EXTENSIBLE 0xFFFE

#pragma pack(push, 1)
typedef struct tWAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
} WAVEFORMATEX, *PWAVEFORMATEX, *LPWAVEFORMATEX;

typedef struct {
  WAVEFORMATEX Format;
  union {
    WORD wValidBitsPerSample;
    WORD wSamplesPerBlock;
    WORD wReserved;
  } Samples;
  DWORD dwChannelMask;
  GUID SubFormat;
} WAVEFORMATEXTENSIBLE, *PWAVEFORMATEXTENSIBLE;
#pragma pack(pop)

static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX layout");
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40,
              "WAVEFORMATEXTENSIBLE layout");

#define SPEAKER_FRONT_LEFT 0x1
#define SPEAKER_FRONT_RIGHT 0x2
#define SPEAKER_FRONT_CENTER 0x4
#define SPEAKER_LOW_FREQUENCY 0x8
#define SPEAKER_BACK_LEFT 0x10
#define SPEAKER_BACK_RIGHT 0x20

extern "C" {

// Frees the format block and the pUnk reference; the structure stays.
PLATFORM_EXPORT void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt);
// Frees a CoTaskMemAlloc'd media type together with its format block.
PLATFORM_EXPORT void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt);
// Deep copy into |pmtTarget| (which holds no format block of its own).
PLATFORM_EXPORT HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* pmtTarget,
                                             const AM_MEDIA_TYPE* pmtSource);
// A CoTaskMemAlloc'd deep copy, or NULL.
PLATFORM_EXPORT AM_MEDIA_TYPE* WINAPI
CreateMediaType(AM_MEDIA_TYPE const* pSrc);

}  // extern "C"

#endif  // PLATFORM_DSHOW_MEDIA_TYPES_H_
