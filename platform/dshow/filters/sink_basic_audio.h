// IBasicAudio over an AudioSink: the volume and balance face the layer's
// renderers share. The deriving filter answers IUnknown and says which sink
// the face drives.

#ifndef PLATFORM_DSHOW_FILTERS_SINK_BASIC_AUDIO_H_
#define PLATFORM_DSHOW_FILTERS_SINK_BASIC_AUDIO_H_

#include "platform/audio/audio_sink.h"
#include "platform/dshow/dshow.h"

namespace platform {
namespace dshow {

class SinkBasicAudio : public IBasicAudio {
 public:
  // IDispatch of IBasicAudio: no type library (E_NOTIMPL).
  STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  STDMETHODIMP Invoke(DISPID,
                      REFIID,
                      LCID,
                      WORD,
                      DISPPARAMS*,
                      VARIANT*,
                      EXCEPINFO*,
                      UINT*) override;

  // IBasicAudio: E_INVALIDARG outside -10000..0 (volume) and
  // -10000..10000 (balance).
  STDMETHODIMP put_Volume(LONG lVolume) override;
  STDMETHODIMP get_Volume(LONG* plVolume) override;
  STDMETHODIMP put_Balance(LONG lBalance) override;
  STDMETHODIMP get_Balance(LONG* plBalance) override;

 protected:
  virtual ~SinkBasicAudio() = default;

  virtual audio::AudioSink& basic_audio_sink() = 0;
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_FILTERS_SINK_BASIC_AUDIO_H_
