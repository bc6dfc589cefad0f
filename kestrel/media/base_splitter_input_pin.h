// The splitter's input pin: takes any media type from a peer that offers
// IAsyncReader, and tells the splitter when the connection is made or
// broken, which is when the container is built or destroyed.

#ifndef KESTREL_MEDIA_BASE_SPLITTER_INPUT_PIN_H_
#define KESTREL_MEDIA_BASE_SPLITTER_INPUT_PIN_H_

#include "kestrel/foundation/base_classes_port.h"

class BaseSplitter;

class BaseSplitterInputPin : public base_classes_port::BasePin {
 public:
  BaseSplitterInputPin(BaseSplitter* splitter, CCritSec* lock, HRESULT* result);
  ~BaseSplitterInputPin() override;

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT CompleteConnect(IPin* receive_pin) override;
  HRESULT BreakConnect() override;

  // The splitter pulls; nothing is pushed into this pin.
  STDMETHODIMP BeginFlush() override { return E_NOTIMPL; }
  STDMETHODIMP EndFlush() override { return E_NOTIMPL; }

  // The connected peer's reader, not referenced; null when unconnected.
  IAsyncReader* reader() const { return reader_; }

 private:
  BaseSplitter* const splitter_;
  IAsyncReader* reader_ = nullptr;  // One reference.
};

#endif  // KESTREL_MEDIA_BASE_SPLITTER_INPUT_PIN_H_
