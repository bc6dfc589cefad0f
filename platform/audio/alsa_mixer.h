// The playback volume control of an ALSA card's mixer, watched on a thread
// of its own (internal to the audio area).

#ifndef PLATFORM_AUDIO_ALSA_MIXER_H_
#define PLATFORM_AUDIO_ALSA_MIXER_H_

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/audio/audio_mixer.h"
#include "platform/types.h"

typedef struct _snd_mixer snd_mixer_t;
typedef struct _snd_mixer_elem snd_mixer_elem_t;

namespace platform {
namespace audio {

// Declared again only where the definition is not seen yet: its export
// attribute may not follow the definition.
#ifndef PLATFORM_AUDIO_ALSA_LIBRARY_H_
struct PLATFORM_EXPORT_FOR_TESTING AlsaLibrary;
#endif

// The mixer a PCM device belongs to: "hw:1,0" and "plughw:1" belong to card
// 1's mixer "hw:1"; a name without a card ("default") is its own.
PLATFORM_EXPORT_FOR_TESTING std::string AlsaMixerNameForDevice(
    const std::string& device);

// True when ALSA knows at least one sound card (false without the library).
PLATFORM_EXPORT_FOR_TESTING bool AlsaHasSoundCard();

class AlsaMixer : public AudioMixer {
 public:
  // Opens the mixer |name| and finds its master control (else the PCM
  // control, else any playback volume). Null without such a control, or
  // without any sound card.
  static std::unique_ptr<AlsaMixer> Open(const std::string& name);

  ~AlsaMixer() override;

  bool ReadLevel(float* level) override;
  bool Watch(LevelChanged changed) override;
  std::string Name() const override { return "alsa:" + name_; }

 private:
  AlsaMixer(const AlsaLibrary* alsa, const std::string& name);

  bool Load();
  snd_mixer_elem_t* FindVolumeElement();
  bool ReadLevelLocked(float* level);
  // The watching thread "VolumeWatch"; a pipe wakes it for its end.
  void Run();

  // Loaded: Open finds a sound card through it first.
  const AlsaLibrary* const alsa_;
  const std::string name_;
  // Guards the ALSA handle, which the watching thread and ReadLevel share.
  std::mutex lock_;
  snd_mixer_t* mixer_ = nullptr;
  snd_mixer_elem_t* element_ = nullptr;
  LevelChanged changed_;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_ALSA_MIXER_H_
