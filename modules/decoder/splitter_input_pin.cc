#include "modules/decoder/splitter_input_pin.h"

namespace codec_module {

SplitterInputPin::SplitterInputPin(CBaseFilter* filter,
                                   Owner* owner,
                                   CCritSec* lock,
                                   HRESULT* result)
    : CBasePin(L"Splitter input", filter, lock, result, L"Input", PINDIR_INPUT),
      owner_(owner) {}

HRESULT SplitterInputPin::CheckMediaType(const CMediaType* type) {
  // The bytes decide, not the type: a file stream, a cache or a network
  // stream all arrive as a byte stream.
  return IsEqualGUID(type->majortype, MEDIATYPE_Stream) ? S_OK : S_FALSE;
}

HRESULT SplitterInputPin::CheckConnect(IPin* pin) {
  HRESULT hr = CBasePin::CheckConnect(pin);
  if (FAILED(hr))
    return hr;
  // Asking is what tells the source pin that its reader will be used.
  IAsyncReader* reader = nullptr;
  if (FAILED(pin->QueryInterface(IID_IAsyncReader,
                                 reinterpret_cast<void**>(&reader))) ||
      !reader) {
    return VFW_E_NO_TRANSPORT;
  }
  reader->Release();
  return S_OK;
}

HRESULT SplitterInputPin::CompleteConnect(IPin* receive_pin) {
  HRESULT hr = CBasePin::CompleteConnect(receive_pin);
  if (FAILED(hr))
    return hr;
  IAsyncReader* reader = nullptr;
  if (FAILED(receive_pin->QueryInterface(IID_IAsyncReader,
                                         reinterpret_cast<void**>(&reader))) ||
      !reader) {
    return VFW_E_NO_TRANSPORT;
  }
  hr = owner_->OnInputConnected(receive_pin, reader);
  reader->Release();
  return hr;
}

HRESULT SplitterInputPin::BreakConnect() {
  owner_->OnInputDisconnected();
  return CBasePin::BreakConnect();
}

}  // namespace codec_module
