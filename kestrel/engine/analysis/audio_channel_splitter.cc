/*
 * Splits interleaved blocks into mono ones and passes each to the receiver at the same position as
 * its map entry. SetChannelMap() has to come before AddReceiver(), which admits no more receivers
 * than the map has entries. Prepare() then settles a common block length, and Receive() feeds the
 * receivers in map order until one declines.
 */
#include "kestrel/engine/analysis/audio_channel_splitter.h"

#include <stdint.h>
#include <stdlib.h>

#include "kestrel/engine/analysis/audio_sample.h"

namespace {

int64_t GreatestCommonDivisor(int64_t a, int64_t b) {
  while (b != 0) {
    const int64_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

}  // namespace

AudioChannelSplitter::AudioChannelSplitter() = default;

AudioChannelSplitter::~AudioChannelSplitter() = default;

void AudioChannelSplitter::SetChannelMap(int count, const int* map) {
  if (!map || count <= 0)
    return;
  map_.assign(map, map + count);
}

bool AudioChannelSplitter::AddReceiver(IAudioSampleReceiver* receiver) {
  if (!receiver || receivers_.size() >= map_.size())
    return false;
  receivers_.emplace_back(receiver);
  return true;
}

int AudioChannelSplitter::Prepare(int samples_per_sec) {
  if (receivers_.empty())
    return -1;
  int64_t multiple = 1;
  bool refused = false;
  bool any_without_wish = false;
  for (const ComPtr<IAudioSampleReceiver>& receiver : receivers_) {
    const int hint = receiver->Prepare(samples_per_sec);
    if (hint < 0) {
      // A receiver that refuses the stream would otherwise be fed anyway.
      refused = true;
    } else if (hint == 0) {
      any_without_wish = true;
    } else if (!refused && !any_without_wish) {
      // Dividing first keeps the product small: 4 and then 6 gives 4 / 2 * 6 = 12. Passing
      // INT32_MAX stops further multiplying, so the 64-bit value cannot overflow.
      multiple = multiple / GreatestCommonDivisor(multiple, hint) * hint;
      if (multiple > INT32_MAX)
        refused = true;
    }
  }
  if (refused)
    return -1;
  if (any_without_wish)
    return 0;
  return static_cast<int>(multiple);
}

bool AudioChannelSplitter::Receive(IAudioSample* sample) {
  if (!sample || map_.empty() || receivers_.size() < map_.size() ||
      sample->GetBitsPerSample() != 16) {
    return false;
  }
  const int channels = sample->GetChannels();
  const int frames = sample->GetFrames();
  // One mono block serves all receivers in turn, so a receiver must copy what it wants to keep
  // before it returns.
  ComPtr<AudioSample> mono(new AudioSample);
  mono->Init(16, 1, sample->GetSamplesPerSec(), frames);
  if (mono->GetFrames() != frames)
    return false;
  const int16_t* in = static_cast<const int16_t*>(sample->GetData());
  int16_t* out = static_cast<int16_t*>(mono->GetData());
  for (size_t i = 0; i < map_.size(); ++i) {
    // An entry outside the block's channels, such as 2 in a stereo block, skips its receiver
    // without failing the call.
    const int index = map_[i];
    if (index < 0 || index >= channels)
      continue;
    // For channel 1 of a stereo block, frame 3 comes from in[1 + 3 * 2], that is in[7].
    for (int j = 0; j < frames; ++j)
      out[j] = in[index + static_cast<size_t>(j) * channels];
    if (!receivers_[i]->Receive(mono.get()))
      return false;
  }
  return true;
}
