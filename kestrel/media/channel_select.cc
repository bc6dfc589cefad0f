/*
 * Copies one half of each stereo PCM frame over the other, in place, so that one channel sounds on
 * both sides. CheckInputType accepts only two-channel PCM of whole-byte samples and keeps the
 * sample width, which Transform later needs to find the frames. Until a type has been accepted
 * that width is 0 and Transform leaves the data alone.
 */
#include "kestrel/media/channel_select.h"

#include <string.h>

ChannelSelect::ChannelSelect(HRESULT* result)
    : base_classes_port::TransInPlaceFilter(L"ChannelSelect",
                                            nullptr,
                                            GUID_NULL,
                                            result,
                                            true) {}

ChannelSelect::~ChannelSelect() = default;

HRESULT ChannelSelect::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  if (IsEqualIID(iid, IID_IChannelSelect))
    return GetInterface(static_cast<IChannelSelect*>(this), out);
  return base_classes_port::TransInPlaceFilter::NonDelegatingQueryInterface(
      iid, out);
}

HRESULT ChannelSelect::GetChannelCount(uint8_t* count) {
  if (!count)
    return E_POINTER;
  *count = 2;
  return S_OK;
}

HRESULT ChannelSelect::SetChannel(int32_t channel) {
  // The narrowing turns -1 into 255, which is kBoth, so callers may pass either.
  const uint8_t mode = static_cast<uint8_t>(channel & 0xFF);
  if (mode != kLeft && mode != kRight && mode != kBoth)
    return E_FAIL;
  mode_ = mode;
  return S_OK;
}

HRESULT ChannelSelect::GetChannel(uint8_t* channel) {
  if (!channel)
    return E_POINTER;
  *channel = mode_;
  return S_OK;
}

HRESULT ChannelSelect::CheckInputType(const CMediaType* type) {
  if (!type || !IsEqualGUID(*type->Type(), MEDIATYPE_Audio) ||
      !IsEqualGUID(*type->Subtype(), MEDIASUBTYPE_PCM) ||
      !IsEqualGUID(*type->FormatType(), FORMAT_WaveFormatEx) ||
      !type->Format() || type->FormatLength() < sizeof(WAVEFORMATEX)) {
    return E_FAIL;
  }
  const auto* format = reinterpret_cast<const WAVEFORMATEX*>(type->Format());
  // Whole bytes per sample: a frame of two samples is what is swapped.
  if (format->nChannels != 2 || format->wBitsPerSample < 8 ||
      format->wBitsPerSample % 8) {
    return E_FAIL;
  }
  bytes_per_sample_ = static_cast<uint8_t>(format->wBitsPerSample / 8);
  return S_OK;
}

HRESULT ChannelSelect::CheckTransform(const CMediaType* input,
                                      const CMediaType* output) {
  return S_OK;
}

HRESULT ChannelSelect::Transform(IMediaSample* sample) {
  // Loaded once for the whole buffer, so a SetChannel in the middle cannot turn the copy round
  // between two frames.
  const uint8_t mode = mode_;
  if (mode != kLeft && mode != kRight)
    return S_OK;
  BYTE* data = nullptr;
  HRESULT hr = sample->GetPointer(&data);
  if (FAILED(hr))
    return hr;
  const size_t sample_bytes = bytes_per_sample_;
  if (!sample_bytes)
    return S_OK;
  const LONG length = sample->GetActualDataLength();
  // Rounds down: 10 bytes of 16-bit audio give 10 / 4 = 2 frames, and the last 2 bytes stay as
  // they are.
  const size_t frames =
      length > 0 ? static_cast<size_t>(length) / (sample_bytes * 2) : 0;
  // For 24-bit samples kLeft copies bytes 0-2 of each 6-byte frame over bytes 3-5, and kRight does
  // the reverse. The two ranges never overlap, as memcpy requires.
  const size_t from = mode == kLeft ? 0 : sample_bytes;
  const size_t to = mode == kLeft ? sample_bytes : 0;
  for (size_t i = 0; i < frames; ++i, data += sample_bytes * 2)
    memcpy(data + to, data + from, sample_bytes);
  return S_OK;
}
