// The WAVE parser's input pin: takes a byte stream (MEDIATYPE_Stream) from
// a pin offering IAsyncReader. Data is pulled, so the stream calls of a
// push connection have nothing to do here.

#ifndef PLATFORM_DSHOW_WAVE_WAVE_PARSER_INPUT_PIN_H_
#define PLATFORM_DSHOW_WAVE_WAVE_PARSER_INPUT_PIN_H_

#include "platform/dshow/baseclasses.h"

namespace platform {
namespace dshow {

class WaveParser;

class WaveParserInputPin final : public CBasePin {
 public:
  WaveParserInputPin(WaveParser* parser, CCritSec* lock, HRESULT* phr);
  ~WaveParserInputPin() override;

  // VFW_E_NO_TRANSPORT for a peer without IAsyncReader.
  HRESULT CheckConnect(IPin* pPin) override;
  HRESULT CheckMediaType(const CMediaType* pmt) override;
  HRESULT CompleteConnect(IPin* pReceivePin) override;
  HRESULT BreakConnect() override;

  STDMETHODIMP BeginFlush() override { return S_OK; }
  STDMETHODIMP EndFlush() override { return S_OK; }

 private:
  WaveParser* const parser_;
  IAsyncReader* reader_ = nullptr;  // Referenced while connected.
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_WAVE_WAVE_PARSER_INPUT_PIN_H_
