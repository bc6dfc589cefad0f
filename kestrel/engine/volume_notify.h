// Follows the output volume that the listener changes outside the player
// (the system mixer) and signals (old, new) whenever it changes. The mixer
// of the ALSA card the audio output plays to is watched; the null and the
// capture outputs have no mixer, and then Start answers false.

#ifndef KESTREL_ENGINE_VOLUME_NOTIFY_H_
#define KESTREL_ENGINE_VOLUME_NOTIFY_H_

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <boost/signals2/signal.hpp>

#include "kestrel/engine/velk_unknown.h"

class VolumeNotify : public velk::Unknown, public IUnknown {
 public:
  // (old value, new value), 0..100.
  using VolumeChangedSignal = boost::signals2::signal<void(int, int)>;

  VolumeNotify();

  VELK_DECLARE_IUNKNOWN

  // True when a mixer is watched. Not on the watching thread.
  bool Start();
  // Ends the watch and clears the stored values.
  void Stop();

  boost::signals2::connection ConnectVolumeChanged(
      const VolumeChangedSignal::slot_type& slot);

  // A new level of the watched control, 0.0..1.0: fires when the level in
  // percent (truncated) differs from the last one. Called on the watching
  // thread.
  void OnLevelChanged(float level);

  int last_volume() const { return last_volume_; }

  // The mixer the audio output's device belongs to, or empty text when the
  // output has none (null output, capture to a file).
  static std::string MixerNameForOutput();

 private:
  class AlsaMixerWatch;

  ~VolumeNotify() override;

  VolumeChangedSignal volume_changed_;
  std::atomic<int> last_volume_{0};
  std::unique_ptr<AlsaMixerWatch> watch_;
};

#endif  // KESTREL_ENGINE_VOLUME_NOTIFY_H_
