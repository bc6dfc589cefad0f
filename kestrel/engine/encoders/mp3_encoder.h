// Records MP3 through the outside module's MP3 engine, which writes the
// encoder's own file through a FileIO.

#ifndef KESTREL_ENGINE_ENCODERS_MP3_ENCODER_H_
#define KESTREL_ENGINE_ENCODERS_MP3_ENCODER_H_

#include "kestrel/encoder_interfaces.h"
#include "kestrel/engine/encoders/encoder.h"
#include "kestrel/engine/encoders/encoder_engine_loader.h"
#include "kestrel/foundation/com_ptr.h"

class MP3Encoder : public Encoder {
 public:
  MP3Encoder();

  int Encode(const void* data,
             int frames,
             int samples_per_sec,
             int channels,
             int bits_per_sample) override;
  bool Finish() override;
  int Control(int code, int value) override;
  bool Open(const wchar_t* path, int kbps) override;

 private:
  ~MP3Encoder() override;

  // Declared first so it is freed after the engine and the FileIO.
  ScopedModule module_;
  bool started_ = false;
  WAVEFORMATEX format_ = {};
  ComPtr<IAudioEncoderEngine> engine_;
  ComPtr<IEncoderCallback> file_io_;
};

#endif  // KESTREL_ENGINE_ENCODERS_MP3_ENCODER_H_
