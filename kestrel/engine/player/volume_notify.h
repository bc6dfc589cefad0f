// Follows the output volume that the listener changes outside the player
// (the system mixer) and signals (old, new) whenever it changes. The mixer
// watched is the one the layer gives for the output the audio renderers
// play to; Start answers false when that output has none.

#ifndef KESTREL_ENGINE_PLAYER_VOLUME_NOTIFY_H_
#define KESTREL_ENGINE_PLAYER_VOLUME_NOTIFY_H_

#include <atomic>
#include <memory>

#include <boost/signals2/signal.hpp>

#include "kestrel/foundation/velk_unknown.h"

namespace platform {
namespace audio {
class AudioMixer;
}
}  // namespace platform

class VolumeNotify : public velk::Unknown, public IUnknown {
 public:
  // (old value, new value), 0..100.
  using VolumeChangedSignal = boost::signals2::signal<void(int, int)>;

  VolumeNotify();

  VELK_DECLARE_IUNKNOWN

  // True when a mixer is watched. Start, Stop and ReadVolume run on one
  // thread at a time (the playback control's); the signal fires on the
  // mixer's.
  bool Start();
  // Ends the watch and clears the stored values.
  void Stop();

  // The watched mixer's level now, 0..100 (truncated); false without a
  // watch or when it cannot be read.
  bool ReadVolume(int* volume);

  boost::signals2::connection ConnectVolumeChanged(
      const VolumeChangedSignal::slot_type& slot);

  // A new level of the watched control, 0.0..1.0: fires when the level in
  // percent (truncated) differs from the last one.
  void OnLevelChanged(float level);

  int last_volume() const { return last_volume_; }

 private:
  ~VolumeNotify() override;

  VolumeChangedSignal volume_changed_;
  std::atomic<int> last_volume_{0};
  std::unique_ptr<platform::audio::AudioMixer> mixer_;
};

#endif  // KESTREL_ENGINE_PLAYER_VOLUME_NOTIFY_H_
