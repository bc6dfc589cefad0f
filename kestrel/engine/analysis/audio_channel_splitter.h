#ifndef KESTREL_ENGINE_ANALYSIS_AUDIO_CHANNEL_SPLITTER_H_
#define KESTREL_ENGINE_ANALYSIS_AUDIO_CHANNEL_SPLITTER_H_

#include <vector>

#include "kestrel/audio_analysis_interfaces.h"
#include "kestrel/foundation/com_ptr.h"
#include "kestrel/foundation/velk_unknown.h"

// Hands channel map[i] of each 16-bit block, as a mono block, to receiver i.
class AudioChannelSplitter : public velk::Unknown, public IAudioSampleReceiver {
 public:
  AudioChannelSplitter();

  VELK_DECLARE_IUNKNOWN

  // Ignored for a null map or count <= 0.
  void SetChannelMap(int count, const int* map);
  // False for none, or when there is already one receiver per map entry.
  bool AddReceiver(IAudioSampleReceiver* receiver);

  // The least common multiple of the receivers' wishes (0 when any has
  // none); -1 without receivers or when one of them refuses.
  int STDMETHODCALLTYPE Prepare(int samples_per_sec) override;
  bool STDMETHODCALLTYPE Receive(IAudioSample* sample) override;

 private:
  ~AudioChannelSplitter() override;

  std::vector<ComPtr<IAudioSampleReceiver>> receivers_;
  std::vector<int> map_;
};

#endif  // KESTREL_ENGINE_ANALYSIS_AUDIO_CHANNEL_SPLITTER_H_
