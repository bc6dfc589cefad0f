/*
 * Holds the reference counting and interface lookup the recording engines share, and turns their
 * PCM into floats. The count starts at zero, so a new engine is owned by no one until QueryFaces
 * or AddRef takes the first reference. IsEncodablePcm sets the limits within which
 * AppendPcmAsFloat can read samples, so a format should pass it first.
 */
#include "modules/decoder/encoder_engine.h"

#include <string.h>

namespace codec_module {

namespace {

constexpr int kMaxChannels = 8;

// Reads one little-endian sample. Eight-bit PCM is unsigned with silence at 128; wider integers
// are signed, so -32768 gives -1.0 and 32767 just under 1.
float SampleAt(const uint8_t* p, int bytes, bool is_float) {
  switch (bytes) {
    case 1:
      return (p[0] - 128) / 128.0f;
    case 2:
      return static_cast<int16_t>(p[0] | p[1] << 8) / 32768.0f;
    case 3: {
      // The three bytes fill the top of the word so that their sign bit lands in bit 31: 00 00 80
      // becomes 0x80000000, or -1.0.
      const int32_t value = static_cast<int32_t>(
          static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
          static_cast<uint32_t>(p[2]) << 24);
      return value / 2147483648.0f;
    }
    default: {
      uint32_t bits = static_cast<uint32_t>(p[0]) | p[1] << 8 | p[2] << 16 |
                      static_cast<uint32_t>(p[3]) << 24;
      if (is_float) {
        float value;
        memcpy(&value, &bits, sizeof(value));
        return value;
      }
      return static_cast<int32_t>(bits) / 2147483648.0f;
    }
  }
}

}  // namespace

STDMETHODIMP_(ULONG) EncoderEngine::AddRef() {
  return ++references_;
}

STDMETHODIMP_(ULONG) EncoderEngine::Release() {
  // Kept in a local because the members are gone after the delete.
  const ULONG left = --references_;
  if (left == 0)
    delete this;
  return left;
}

HRESULT EncoderEngine::QueryFaces(REFIID iid,
                                  REFIID settings_iid,
                                  IUnknown* settings,
                                  void** out) {
  if (!out)
    return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) ||
      IsEqualIID(iid, IID_IAudioEncoderEngine)) {
    *out = static_cast<IAudioEncoderEngine*>(this);
  } else if (IsEqualIID(iid, settings_iid)) {
    *out = settings;
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Counted on the engine even when settings is handed out, so that face's Release must lower this
  // same count.
  AddRef();
  return S_OK;
}

bool IsEncodablePcm(const WAVEFORMATEX* format) {
  if (!format || format->nChannels == 0 || format->nChannels > kMaxChannels ||
      format->nSamplesPerSec == 0) {
    return false;
  }
  if (format->wFormatTag == WAVE_FORMAT_IEEE_FLOAT)
    return format->wBitsPerSample == 32;
  // Leaves 8, 16, 24 and 32 bits; 20 fails the remainder test.
  return format->wFormatTag == WAVE_FORMAT_PCM && format->wBitsPerSample >= 8 &&
         format->wBitsPerSample <= 32 && format->wBitsPerSample % 8 == 0;
}

void AppendPcmAsFloat(const WAVEFORMATEX& format,
                      const void* data,
                      int bytes,
                      std::vector<float>* out) {
  const int sample_bytes = format.wBitsPerSample / 8;
  const int frame_bytes = sample_bytes * format.nChannels;
  if (!data || bytes <= 0 || frame_bytes <= 0)
    return;
  // The division drops a trailing partial frame: 10 bytes of 16-bit stereo make 2 frames, so 4
  // samples.
  const int samples = bytes / frame_bytes * format.nChannels;
  const bool is_float = format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  out->reserve(out->size() + samples);
  for (int i = 0; i < samples; ++i, p += sample_bytes)
    out->push_back(SampleAt(p, sample_bytes, is_float));
}

}  // namespace codec_module
