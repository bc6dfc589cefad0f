/*
 * Turns mixer levels into whole percents and signals a change only when the percent differs from
 * the stored one. Start opens the mixer, stores its level and then sets a watch that leads to
 * OnLevelChanged; Stop drops the mixer.
 */
#include "kestrel/engine/player/volume_notify.h"

#include <utility>

#include "platform/audio/audio_mixer.h"

namespace {

int Percent(float level) {
  return static_cast<int>(level * 100);
}

}  // namespace

VolumeNotify::VolumeNotify() = default;

VolumeNotify::~VolumeNotify() {
  Stop();
}

bool VolumeNotify::Start() {
  Stop();
  std::unique_ptr<platform::audio::AudioMixer> mixer =
      platform::audio::OpenRendererOutputMixer();
  float level;
  if (!mixer || !mixer->ReadLevel(&level))
    return false;
  // Stored before the watch is set, so the first report is compared with the level found here.
  last_volume_ = Percent(level);
  if (!mixer->Watch([this](float changed) { OnLevelChanged(changed); }))
    return false;
  mixer_ = std::move(mixer);
  return true;
}

void VolumeNotify::Stop() {
  mixer_.reset();
  last_volume_ = 0;
}

bool VolumeNotify::ReadVolume(int* volume) {
  float level;
  if (!mixer_ || !mixer_->ReadLevel(&level))
    return false;
  *volume = Percent(level);
  return true;
}

boost::signals2::connection VolumeNotify::ConnectVolumeChanged(
    const VolumeChangedSignal::slot_type& slot) {
  return volume_changed_.connect(slot);
}

void VolumeNotify::OnLevelChanged(float level) {
  const int value = Percent(level);
  const int last = last_volume_;
  if (value == last)
    return;
  // Slots run before the new value is stored, so one that asks last_volume() still gets the old
  // value.
  volume_changed_(last, value);
  last_volume_ = value;
}
