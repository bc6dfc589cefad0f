// Records M4A through the outside module's M4A engine, which writes the file
// itself.

#ifndef KESTREL_ENGINE_ENCODERS_M4A_ENCODER_H_
#define KESTREL_ENGINE_ENCODERS_M4A_ENCODER_H_

#include "kestrel/encoder_interfaces.h"
#include "kestrel/engine/encoders/encoder.h"
#include "kestrel/engine/encoders/encoder_engine_loader.h"
#include "kestrel/foundation/com_ptr.h"

class M4AEncoder : public Encoder {
 public:
  M4AEncoder();

  int Encode(const void* data,
             int frames,
             int samples_per_sec,
             int channels,
             int bits_per_sample) override;
  bool Finish() override;
  int Control(int code, int value) override;
  bool Open(const wchar_t* path, int kbps) override;

 private:
  ~M4AEncoder() override;

  // Declared first so it is freed after the engine.
  ScopedModule module_;
  ComPtr<IAudioEncoderEngine> engine_;
  bool started_ = false;
  int samples_per_sec_ = 0;
  int channels_ = 0;
  int bits_per_sample_ = 0;
};

#endif  // KESTREL_ENGINE_ENCODERS_M4A_ENCODER_H_
