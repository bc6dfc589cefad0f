// The decoded data collector's input pin: takes integer PCM in a WAVE format
// block and holds each sample until the collector's reader has taken all of
// its bytes.

#ifndef KESTREL_ENGINE_DECODING_DECODED_INPUT_PIN_H_
#define KESTREL_ENGINE_DECODING_DECODED_INPUT_PIN_H_

#include "kestrel/foundation/base_classes_port.h"

class DecodedDataCollector;

class DecodedInputPin : public base_classes_port::RenderedInputPin {
 public:
  DecodedInputPin(DecodedDataCollector* collector,
                  CCritSec* lock,
                  HRESULT* result);
  ~DecodedInputPin() override;

  // Audio, PCM, a WAVE format block; anything else S_FALSE.
  HRESULT CheckMediaType(const CMediaType* type) override;

  // Holds the sample until the reader took it; the filter lock only for
  // the checks.
  STDMETHODIMP Receive(IMediaSample* sample) override;
  STDMETHODIMP EndOfStream() override;
  // A flush first lets a waiting Receive go, which holds the filter lock
  // the base flush needs.
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;

  // The format block of the connection; false when not connected.
  bool GetConnectionFormat(WAVEFORMATEX* format);
  // The format block of |type| when it is a WAVE block of full size.
  static bool ReadWaveFormat(const AM_MEDIA_TYPE& type, WAVEFORMATEX* format);

 private:
  DecodedDataCollector* const collector_;
};

#endif  // KESTREL_ENGINE_DECODING_DECODED_INPUT_PIN_H_
