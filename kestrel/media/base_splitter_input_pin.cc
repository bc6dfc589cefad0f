/*
 * Ties the life of the splitter's container to the input connection. A connect fetches the peer's
 * IAsyncReader, stores it and then calls the splitter, which builds its container over it; a
 * disconnect runs the splitter's teardown first and drops the reader last.
 */
#include "kestrel/media/base_splitter_input_pin.h"

#include "kestrel/media/base_splitter.h"

BaseSplitterInputPin::BaseSplitterInputPin(BaseSplitter* splitter,
                                           CCritSec* lock,
                                           HRESULT* result)
    : base_classes_port::BasePin(L"BaseSplitterInputPin",
                                 splitter,
                                 lock,
                                 result,
                                 PINDIR_INPUT),
      splitter_(splitter) {}

BaseSplitterInputPin::~BaseSplitterInputPin() {
  if (reader_)
    reader_->Release();
}

HRESULT BaseSplitterInputPin::CheckMediaType(const CMediaType*) {
  return S_OK;
}

HRESULT BaseSplitterInputPin::CheckConnect(IPin* pin) {
  HRESULT hr = base_classes_port::BasePin::CheckConnect(pin);
  if (FAILED(hr))
    return hr;
  IAsyncReader* reader = nullptr;
  hr = pin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader));
  if (FAILED(hr) || !reader)
    return E_NOINTERFACE;
  // Only a probe: the reference goes back at once, and CompleteConnect queries again for the one
  // it keeps.
  reader->Release();
  return S_OK;
}

HRESULT BaseSplitterInputPin::CompleteConnect(IPin* receive_pin) {
  HRESULT hr = base_classes_port::BasePin::CompleteConnect(receive_pin);
  if (FAILED(hr))
    return hr;
  IAsyncReader* reader = nullptr;
  hr = receive_pin->QueryInterface(IID_IAsyncReader,
                                   reinterpret_cast<void**>(&reader));
  if (FAILED(hr))
    return hr;
  if (!reader)
    return E_NOINTERFACE;
  if (reader_)
    reader_->Release();
  // Stored before the call below, because OnInputConnected reaches the source through reader(),
  // which returns this member.
  reader_ = reader;
  hr = splitter_->OnInputConnected(this, 0);
  if (FAILED(hr)) {
    reader_->Release();
    reader_ = nullptr;
  }
  return hr;
}

HRESULT BaseSplitterInputPin::BreakConnect() {
  base_classes_port::BasePin::BreakConnect();
  // The splitter lets go of its container and buffering interface while the reader reference is
  // still held.
  HRESULT hr = splitter_->OnInputDisconnected(this, 0);
  if (reader_) {
    reader_->Release();
    reader_ = nullptr;
  }
  return hr;
}
