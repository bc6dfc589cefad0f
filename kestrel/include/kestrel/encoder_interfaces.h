// Interfaces of recording: the events a recording listener receives, the
// file access an outside encoding engine writes through, and the engines of
// the outside codec module ("decoder.dll").

#ifndef KESTREL_ENCODER_INTERFACES_H_
#define KESTREL_ENCODER_INTERFACES_H_

#include <stdint.h>

#include "platform/com.h"
#include "platform/dshow/media_types.h"

// clang-format off
DEFINE_GUID(IID_IAsyncEvent, 0x25F9BAD7, 0x52F0, 0x4C47, 0x96, 0xC5, 0x2F, 0x9D, 0xF5, 0xD7, 0x96, 0xBC);
DEFINE_GUID(IID_IEncoderCallback, 0x512C3F8C, 0xF84F, 0x4B56, 0xB0, 0xC7, 0x69, 0x88, 0x06, 0xBA, 0x05, 0x08);

// The outside module's engines and their settings faces.
DEFINE_GUID(CLSID_MP3EncoderEngine, 0x9AB17DD0, 0xC99A, 0x4E6A, 0x99, 0x07, 0xC4, 0x6E, 0x3C, 0xE8, 0x0A, 0x5B);
DEFINE_GUID(CLSID_M4AEncoderEngine, 0x01D79856, 0x875F, 0x4E4D, 0xA1, 0x60, 0xA5, 0xF9, 0x09, 0x5B, 0xB9, 0x4A);
DEFINE_GUID(IID_IAudioEncoderEngine, 0x05E71BEF, 0x302A, 0x4E5B, 0x88, 0x7A, 0x1A, 0x03, 0xFA, 0x39, 0x0E, 0xC1);
DEFINE_GUID(IID_IMP3EncoderSettings, 0x1D3F6DBD, 0x1240, 0x4FA3, 0xBE, 0x50, 0x3C, 0xF7, 0x20, 0x62, 0x29, 0xD8);
DEFINE_GUID(IID_IM4AEncoderSettings, 0x9EF12450, 0x400E, 0x4B50, 0x82, 0x41, 0x59, 0x97, 0x70, 0x84, 0xA5, 0x4F);
// clang-format on

// What a recording listener is told after each buffer and when the limit
// finished the recording. Valid only during the listener call.
struct IAsyncEvent : public IUnknown {
  STDMETHOD(GetKey)(int* key) PURE;
  // Recorded audio, 100-ns units.
  STDMETHOD(GetTime)(int64_t* time) PURE;
  // S_OK once the limit was reached and the file finished, else S_FALSE.
  STDMETHOD(IsDone)() PURE;
};

// A recording listener: any object whose first own operation takes the
// event. Its result is ignored.
struct IRecordingListener : public IUnknown {
  STDMETHOD(OnEvent)(IAsyncEvent* event) PURE;
};

// The file an outside engine writes its output through.
struct IEncoderCallback : public IUnknown {
  // 0, or -1 when the stream failed.
  STDMETHOD_(int, Read)(void* buffer, int bytes) PURE;
  // 0, or -1 when the file is not open or the stream failed.
  STDMETHOD_(int, Write)(const void* buffer, int bytes) PURE;
  // |origin| 0 from the start, 1 from the current position, 2 from the end.
  STDMETHOD_(int, Seek)
  (int offset, int unused, int origin, int64_t* new_position) PURE;
};

// An outside encoding engine.
struct IAudioEncoderEngine : public IUnknown {
  // Before the first data. |callback| may be null (the engine writes its own
  // file).
  STDMETHOD(Start)(IEncoderCallback* callback, const WAVEFORMATEX* format) PURE;
  STDMETHOD(Encode)(const void* data, int bytes) PURE;
  // 0 when the output is complete.
  STDMETHOD(Finish)() PURE;
  STDMETHOD(Reserved4)() PURE;
  STDMETHOD(Reserved5)() PURE;
  STDMETHOD(Reserved6)() PURE;
  STDMETHOD_(int, Control)(int code, int value) PURE;
};

struct IMP3EncoderSettings : public IUnknown {
  // Negative when the engine cannot use the rate.
  STDMETHOD(SetBitrate)(int kbps) PURE;
};

struct IM4AEncoderSettings : public IUnknown {
  STDMETHOD(SetBitrate)(int kbps) PURE;
  STDMETHOD(SetOutputPath)(const wchar_t* path) PURE;
};

#endif  // KESTREL_ENCODER_INTERFACES_H_
