// The host's sample receiver: sees, and may change in place, every buffer
// of PCM before the effect units do.

#ifndef KESTREL_PCM_SAMPLE_RECEIVER_H_
#define KESTREL_PCM_SAMPLE_RECEIVER_H_

#include "platform/com.h"

struct IPcmSampleReceiver : public IUnknown {
  // The stream was flushed (a seek).
  STDMETHOD(Flush)() PURE;
  // |output| may be |input|; |output_length| comes in as |input_length|
  // and goes out as the bytes the receiver left in |output|.
  STDMETHOD(Process)
  (const void* input,
   int input_length,
   void* output,
   int* output_length,
   int samples_per_sec,
   int channels,
   int bits_per_sample,
   bool is_float) PURE;
};

#endif  // KESTREL_PCM_SAMPLE_RECEIVER_H_
