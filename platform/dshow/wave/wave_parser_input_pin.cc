#include "platform/dshow/wave/wave_parser_input_pin.h"

#include "platform/dshow/wave/wave_parser.h"

namespace platform {
namespace dshow {

WaveParserInputPin::WaveParserInputPin(WaveParser* parser,
                                       CCritSec* lock,
                                       HRESULT* phr)
    : CBasePin(L"wave parser input",
               parser,
               lock,
               phr,
               L"input pin",
               PINDIR_INPUT),
      parser_(parser) {}

WaveParserInputPin::~WaveParserInputPin() {
  if (reader_)
    reader_->Release();
}

HRESULT WaveParserInputPin::CheckConnect(IPin* pPin) {
  HRESULT hr = CBasePin::CheckConnect(pPin);
  if (FAILED(hr))
    return hr;
  if (reader_) {
    reader_->Release();
    reader_ = nullptr;
  }
  if (FAILED(pPin->QueryInterface(IID_IAsyncReader,
                                  reinterpret_cast<void**>(&reader_)))) {
    reader_ = nullptr;
    return VFW_E_NO_TRANSPORT;
  }
  return S_OK;
}

// Any byte stream is taken: sources label their streams with subtypes of
// their own, and whether the bytes are a WAVE file is decided by reading
// them when the connection completes.
HRESULT WaveParserInputPin::CheckMediaType(const CMediaType* pmt) {
  if (*pmt->Type() != MEDIATYPE_Stream)
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT WaveParserInputPin::CompleteConnect(IPin* pReceivePin) {
  HRESULT hr = parser_->OnInputConnected(reader_);
  if (FAILED(hr))
    return hr;
  return CBasePin::CompleteConnect(pReceivePin);
}

HRESULT WaveParserInputPin::BreakConnect() {
  parser_->OnInputDisconnected();
  if (reader_) {
    reader_->Release();
    reader_ = nullptr;
  }
  return CBasePin::BreakConnect();
}

}  // namespace dshow
}  // namespace platform
