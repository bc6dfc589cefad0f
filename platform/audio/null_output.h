// An output with no device behind it: frames are consumed at the stream's
// pace, so clocks, progress and end of stream behave as on a sound card.
// Used when no ALSA device can be opened (as on machines without sound).

#ifndef PLATFORM_AUDIO_NULL_OUTPUT_H_
#define PLATFORM_AUDIO_NULL_OUTPUT_H_

#include "platform/audio/paced_output.h"
#include "platform/types.h"

namespace platform {
namespace audio {

class PLATFORM_EXPORT_FOR_TESTING NullOutput : public PacedOutput {
 public:
  explicit NullOutput(double speed = 1.0);
  ~NullOutput() override;

  std::string Name() const override { return "null"; }
};

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_NULL_OUTPUT_H_
