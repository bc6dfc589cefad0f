// The recording tap of the effect chain: hands the audio of each buffer, as
// the units before it left it, to an encoder and tells a listener how much
// has been recorded. With a limit, the file is finished once that much
// audio was written; a recording that ends earlier is finished when its
// unit goes.

#ifndef KESTREL_ENGINE_ASP_RECORD_ASP_H_
#define KESTREL_ENGINE_ASP_RECORD_ASP_H_

#include <stdint.h>

#include <vector>

#include "base/ref_counted.h"
#include "kestrel/engine/asp/asp.h"
#include "kestrel/engine/encoders/encoder.h"
#include "kestrel/foundation/com_ptr.h"

class RecordASP : public ASP {
 public:
  // The event a listener receives (IAsyncEvent).
  class GetPCMEvent;

  // |limit| in 100-ns units; 0 or less records without a limit. |listener|
  // (any object whose first own operation takes an IAsyncEvent) may be
  // null.
  RecordASP(scoped_refptr<Encoder> encoder,
            int64_t limit,
            IUnknown* listener,
            int key);

  int Process(void* data,
              int* length,
              int samples_per_sec,
              int channels,
              int bits_per_sample,
              bool is_float,
              IAudioChunk* chunk) override;
  int GetId() const override;

  int key() const { return key_; }
  bool finished() const { return finished_; }
  // Bytes of PCM handed to the encoder.
  int64_t total() const { return total_; }

 private:
  ~RecordASP() override;

  void Notify(int64_t time, bool done);
  // The PCM to record: the chunk converted back when it holds this buffer,
  // else the raw bytes. Null when there is nothing.
  const void* SourcePcm(const void* data,
                        int* frames,
                        int samples_per_sec,
                        int channels,
                        int bits_per_sample,
                        bool is_float,
                        IAudioChunk* chunk);

  // Touched on the streaming thread only, apart from construction and
  // destruction.
  scoped_refptr<Encoder> encoder_;
  bool finished_ = false;
  const int64_t limit_;
  const ComPtr<IUnknown> listener_;
  const int key_;
  int64_t bytes_per_second_ = 0;
  int64_t total_ = 0;
  std::vector<uint8_t> pcm_;
};

#endif  // KESTREL_ENGINE_ASP_RECORD_ASP_H_
