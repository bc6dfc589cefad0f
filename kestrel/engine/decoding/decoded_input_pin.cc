#include "kestrel/engine/decoding/decoded_input_pin.h"

#include <string.h>

#include "kestrel/engine/decoding/decoded_data_collector.h"

DecodedInputPin::DecodedInputPin(DecodedDataCollector* collector,
                                 CCritSec* lock,
                                 HRESULT* result)
    : RenderedInputPin(L"Renderer pin", collector, lock, result),
      collector_(collector) {}

DecodedInputPin::~DecodedInputPin() = default;

// static
bool DecodedInputPin::ReadWaveFormat(const AM_MEDIA_TYPE& type,
                                     WAVEFORMATEX* format) {
  if (!IsEqualGUID(type.formattype, FORMAT_WaveFormatEx) || !type.pbFormat ||
      type.cbFormat < sizeof(WAVEFORMATEX)) {
    return false;
  }
  memcpy(format, type.pbFormat, sizeof(WAVEFORMATEX));
  return true;
}

HRESULT DecodedInputPin::CheckMediaType(const CMediaType* type) {
  if (!type)
    return E_POINTER;
  if (!IsEqualGUID(*type->Type(), MEDIATYPE_Audio) ||
      !IsEqualGUID(*type->Subtype(), MEDIASUBTYPE_PCM) ||
      !IsEqualGUID(*type->FormatType(), FORMAT_WaveFormatEx)) {
    return S_FALSE;
  }
  // The reader learns the layout of the bytes from this block alone: it
  // must be all there and describe whole frames.
  WAVEFORMATEX format;
  if (!ReadWaveFormat(*type, &format) || format.nChannels == 0 ||
      format.nSamplesPerSec == 0 || format.wBitsPerSample == 0 ||
      format.wBitsPerSample % 8 != 0) {
    return S_FALSE;
  }
  return S_OK;
}

bool DecodedInputPin::GetConnectionFormat(WAVEFORMATEX* format) {
  CAutoLock lock(m_pLock);
  return IsConnected() && ReadWaveFormat(m_mt, format);
}

STDMETHODIMP DecodedInputPin::Receive(IMediaSample* sample) {
  {
    CAutoLock lock(m_pLock);
    HRESULT hr = RenderedInputPin::Receive(sample);
    if (hr != S_OK)
      return hr;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    hr = sample->GetTime(&start, &stop);
    if (FAILED(hr)) {
      collector_->SetFailed();
      return hr;
    }
    // Audio that ends at or before the segment start (a splitter starts a
    // seek at a block before its target) is not part of what was asked for.
    if (stop <= 0)
      return S_OK;
  }
  // Not under the filter lock: the graph runs the filter (which takes that
  // lock) while the first sample already waits for a reader that is only
  // told of the graph once it runs.
  return collector_->HoldUntilRead(sample);
}

STDMETHODIMP DecodedInputPin::EndOfStream() {
  HRESULT hr = RenderedInputPin::EndOfStream();
  collector_->NotifyEndOfStream();
  return hr;
}

STDMETHODIMP DecodedInputPin::BeginFlush() {
  collector_->SetFlushing(true);
  return RenderedInputPin::BeginFlush();
}

STDMETHODIMP DecodedInputPin::EndFlush() {
  HRESULT hr = RenderedInputPin::EndFlush();
  collector_->SetFlushing(false);
  return hr;
}
