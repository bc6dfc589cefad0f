// The byte-stream interfaces every source of the player core is read through.
//
// Read contract of ISourceStream::Read, kept by every implementation:
//   S_OK     exactly `length` bytes were delivered;
//   S_FALSE  cut short without an error (a flush interrupted the read, or a
//            stream waiting for arriving data saw it end);
//   E_FAIL   an error, or fewer than `length` bytes exist.
// The position advances by the bytes delivered whatever the code. BeginFlush
// may come from any thread while another one is inside Read.

#ifndef KESTREL_SOURCE_STREAM_H_
#define KESTREL_SOURCE_STREAM_H_

#include <stdint.h>

#include "platform/com.h"

// clang-format off
DEFINE_GUID(IID_ISourceStream, 0x440F7DBE, 0x8B77, 0x4254, 0x8C, 0xA2, 0x73, 0x04, 0x52, 0xB3, 0x0C, 0xDB);
DEFINE_GUID(IID_ISourceStreamBuffering, 0x21C1A8A1, 0x2E5F, 0x42FF, 0x98, 0xAB, 0xD3, 0xC2, 0x0C, 0x6E, 0x57, 0x20);
// clang-format on

struct ISourceStream : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE BeginFlush() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndFlush() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSize(int64_t* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPosition(int64_t* position) = 0;
  // Booleans written through out-pointers are one byte.
  virtual HRESULT STDMETHODCALLTYPE IsEndOfStream(bool* at_end) = 0;
  virtual HRESULT STDMETHODCALLTYPE Read(void* buffer,
                                         int32_t length,
                                         int32_t* bytes_read) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPosition(int64_t position) = 0;
};

// Offered by streams whose data is still arriving.
struct ISourceStreamBuffering : public IUnknown {
  // Bytes available contiguously from `position` without waiting.
  virtual HRESULT STDMETHODCALLTYPE GetAvailableFrom(int64_t position,
                                                     int64_t* bytes) = 0;
  // Installs a one-shot listener: a read that must wait calls its single
  // operation with 0, then releases and forgets it. E_NOTIMPL when the
  // stream cannot notify.
  virtual HRESULT STDMETHODCALLTYPE
  SetBufferingListener(IUnknown* listener) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBufferedAhead(int64_t* bytes) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved1(void* unused) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved2(void* unused) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRestartDownloadOnSeek(bool on) = 0;
};

#endif  // KESTREL_SOURCE_STREAM_H_
