// The input pin of the module's splitters: connects to a pull pin (one that
// offers IAsyncReader, as the core's source filter does) and tells its
// filter when the connection is made, which is when the file is recognised,
// and when it is broken.

#ifndef MODULES_DECODER_SPLITTER_INPUT_PIN_H_
#define MODULES_DECODER_SPLITTER_INPUT_PIN_H_

#include "platform/dshow/baseclasses.h"

namespace codec_module {

class SplitterInputPin : public CBasePin {
 public:
  // What the filter does when the pin connects and disconnects; called
  // with the filter's lock held.
  class Owner {
   public:
    // A failure refuses the connection.
    virtual HRESULT OnInputConnected(IPin* peer, IAsyncReader* reader) = 0;
    virtual void OnInputDisconnected() = 0;

   protected:
    virtual ~Owner() = default;
  };

  SplitterInputPin(CBaseFilter* filter,
                   Owner* owner,
                   CCritSec* lock,
                   HRESULT* result);

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT CompleteConnect(IPin* receive_pin) override;
  HRESULT BreakConnect() override;

  // The splitter pulls: nothing is pushed into this pin.
  STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
  STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }

 private:
  Owner* const owner_;
};

}  // namespace codec_module

#endif  // MODULES_DECODER_SPLITTER_INPUT_PIN_H_
