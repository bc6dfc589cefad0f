/*
 * Forwards volume and balance to the sink that the deriving class supplies through
 * basic_audio_sink, keeping no copy here. The setters check the range before they touch the sink,
 * so a rejected value leaves the old setting in force, and the getters read back from the sink.
 * The IDispatch methods offer no type information and no late binding.
 */
#include "platform/dshow/filters/sink_basic_audio.h"

#include "platform/audio/pcm_gain.h"

namespace platform {
namespace dshow {

// Zero type infos is a valid, successful answer; it tells a caller not to go on to GetTypeInfo.
STDMETHODIMP SinkBasicAudio::GetTypeInfoCount(UINT* pctinfo) {
  if (!pctinfo)
    return E_POINTER;
  *pctinfo = 0;
  return S_OK;
}

STDMETHODIMP SinkBasicAudio::GetTypeInfo(UINT, LCID, ITypeInfo**) {
  return E_NOTIMPL;
}

STDMETHODIMP SinkBasicAudio::GetIDsOfNames(REFIID,
                                           LPOLESTR*,
                                           UINT,
                                           LCID,
                                           DISPID*) {
  return E_NOTIMPL;
}

STDMETHODIMP SinkBasicAudio::Invoke(DISPID,
                                    REFIID,
                                    LCID,
                                    WORD,
                                    DISPPARAMS*,
                                    VARIANT*,
                                    EXCEPINFO*,
                                    UINT*) {
  return E_NOTIMPL;
}

STDMETHODIMP SinkBasicAudio::put_Volume(LONG lVolume) {
  // Both ends are accepted: -10000 and 0 pass, while -10001 and 1 are refused.
  if (lVolume < audio::kVolumeSilence || lVolume > audio::kVolumeFull)
    return E_INVALIDARG;
  basic_audio_sink().set_volume(lVolume);
  return S_OK;
}

STDMETHODIMP SinkBasicAudio::get_Volume(LONG* plVolume) {
  if (!plVolume)
    return E_POINTER;
  *plVolume = basic_audio_sink().volume();
  return S_OK;
}

STDMETHODIMP SinkBasicAudio::put_Balance(LONG lBalance) {
  if (lBalance < audio::kBalanceLeft || lBalance > audio::kBalanceRight)
    return E_INVALIDARG;
  basic_audio_sink().set_balance(lBalance);
  return S_OK;
}

STDMETHODIMP SinkBasicAudio::get_Balance(LONG* plBalance) {
  if (!plBalance)
    return E_POINTER;
  *plBalance = basic_audio_sink().balance();
  return S_OK;
}

}  // namespace dshow
}  // namespace platform
