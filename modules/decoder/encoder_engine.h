// What the module's two recording engines share: reference counting, the
// engine operations nothing calls, and the PCM they are given, as floats.

#ifndef MODULES_DECODER_ENCODER_ENGINE_H_
#define MODULES_DECODER_ENCODER_ENGINE_H_

#include <stdint.h>

#include <atomic>
#include <vector>

#include "kestrel/encoder_interfaces.h"
#include "modules/decoder/module_lifetime.h"

namespace codec_module {

class EncoderEngine : public IAudioEncoderEngine, private ModuleObject {
 public:
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved5() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved6() override { return E_NOTIMPL; }
  // No control codes are defined.
  STDMETHODIMP_(int) Control(int, int) override { return 0; }

 protected:
  EncoderEngine() = default;
  virtual ~EncoderEngine() = default;

  // Answers IUnknown and the engine face; |settings| for |settings_iid|.
  HRESULT QueryFaces(REFIID iid,
                     REFIID settings_iid,
                     IUnknown* settings,
                     void** out);

 private:
  std::atomic<ULONG> references_{0};
};

// Whether the engines take PCM of |format|: integer PCM of 8 to 32 bits or
// 32-bit floats, of 1 to 8 channels.
bool IsEncodablePcm(const WAVEFORMATEX* format);

// Appends |bytes| of PCM of |format| (whole frames only) to |out| as
// interleaved floats in [-1, 1].
void AppendPcmAsFloat(const WAVEFORMATEX& format,
                      const void* data,
                      int bytes,
                      std::vector<float>* out);

}  // namespace codec_module

#endif  // MODULES_DECODER_ENCODER_ENGINE_H_
