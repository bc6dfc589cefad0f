/*
 * Follows the playback volume of an ALSA mixer and signals (old, new) percents when it changes.
 * Start picks the mixer from the audio output setting, opens it, stores the present level and only
 * then starts a thread, which sleeps in poll until the mixer or the wake pipe has something to
 * report. That thread passes each level it reads to OnLevelChanged, so slots called from there run
 * on it. Stop destroys the watch, which joins the thread before closing the mixer.
 */
#include "kestrel/engine/volume_notify.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <vector>

#include "platform/audio/audio_output_factory.h"

// The mixer of one card, watched on a thread of its own; a pipe wakes the
// thread for its end.
class VolumeNotify::AlsaMixerWatch {
 public:
  explicit AlsaMixerWatch(VolumeNotify* owner) : owner_(owner) {}
  ~AlsaMixerWatch() { Close(); }

  // Opens the mixer named |name| and finds its playback volume control.
  bool Open(const std::string& name) {
    if (snd_mixer_open(&mixer_, 0) < 0) {
      mixer_ = nullptr;
      return false;
    }
    if (snd_mixer_attach(mixer_, name.c_str()) < 0 ||
        snd_mixer_selem_register(mixer_, nullptr, nullptr) < 0 ||
        snd_mixer_load(mixer_) < 0) {
      // Close copes with a half-opened watch: pipe ends not yet made are -1 and a thread not yet
      // started is not joinable.
      Close();
      return false;
    }
    element_ = FindVolumeElement();
    if (!element_ || pipe(wake_) != 0) {
      Close();
      return false;
    }
    return true;
  }

  // The control's level, 0.0..1.0; false when it cannot be read.
  bool ReadLevel(float* level) {
    long min = 0, max = 0, value = 0;
    // An empty range is refused, as it would mean dividing by zero below. With a range of 0 to 80,
    // a value of 20 reads as 0.25.
    if (snd_mixer_selem_get_playback_volume_range(element_, &min, &max) < 0 ||
        max <= min) {
      return false;
    }
    // Only the front left channel is read, so a change to another channel alone does not alter the
    // level.
    if (snd_mixer_selem_get_playback_volume(element_, SND_MIXER_SCHN_FRONT_LEFT,
                                            &value) < 0) {
      return false;
    }
    *level = static_cast<float>(value - min) / static_cast<float>(max - min);
    return true;
  }

  void StartThread() {
    thread_ = std::thread([this] { Run(); });
  }

  void Close() {
    if (thread_.joinable()) {
      char byte = 0;
      // The byte's value does not matter: its arrival makes the pipe readable, which brings Run
      // out of poll and ends it.
      ssize_t written = write(wake_[1], &byte, 1);
      (void)written;
      // The thread uses the mixer and the pipe, so both are closed only after it has ended. A slot
      // must not call Stop from the watch's thread, which would then be joining itself.
      thread_.join();
    }
    for (int& fd : wake_) {
      if (fd >= 0)
        close(fd);
      // Marked as closed, so that the destructor's Close after a failed Open does not close the
      // same descriptor again.
      fd = -1;
    }
    if (mixer_)
      snd_mixer_close(mixer_);
    mixer_ = nullptr;
    element_ = nullptr;
  }

 private:
  snd_mixer_elem_t* FindVolumeElement() {
    // The master control first, then the PCM control, then any control
    // with a playback volume.
    for (const char* wanted : {"Master", "PCM", ""}) {
      for (snd_mixer_elem_t* element = snd_mixer_first_elem(mixer_); element;
           element = snd_mixer_elem_next(element)) {
        if (!snd_mixer_selem_is_active(element) ||
            !snd_mixer_selem_has_playback_volume(element)) {
          continue;
        }
        if (!*wanted || std::string(snd_mixer_selem_get_name(element)) ==
                            std::string(wanted)) {
          return element;
        }
      }
    }
    return nullptr;
  }

  void Run() {
    pthread_setname_np(pthread_self(), "VolumeNotify");
    const int count = snd_mixer_poll_descriptors_count(mixer_);
    // Entry 0 is the wake pipe and the mixer's descriptors follow it. With none from the mixer,
    // the thread waits for the pipe alone.
    std::vector<pollfd> fds(count > 0 ? count + 1 : 1);
    fds[0] = {wake_[0], POLLIN, 0};
    if (count > 0)
      snd_mixer_poll_descriptors(mixer_, &fds[1], count);
    while (true) {
      // A signal can interrupt poll with an error, in which case the wait simply starts again.
      if (poll(fds.data(), fds.size(), -1) < 0)
        continue;
      // Looked at before the mixer's events, so a request to end is not held up by a volume change
      // that arrives with it.
      if (fds[0].revents)
        return;
      unsigned short revents = 0;
      snd_mixer_poll_descriptors_revents(mixer_, &fds[1], count, &revents);
      if (revents & (POLLERR | POLLNVAL | POLLHUP))
        return;  // The card went away.
      // Takes in the pending events, which refreshes the values ReadLevel returns. Left unhandled,
      // they would make poll return at once every time.
      snd_mixer_handle_events(mixer_);
      float level;
      if (ReadLevel(&level))
        owner_->OnLevelChanged(level);
    }
  }

  VolumeNotify* const owner_;
  snd_mixer_t* mixer_ = nullptr;
  snd_mixer_elem_t* element_ = nullptr;
  // Read end, then write end; -1 marks an end that is not open.
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

VolumeNotify::VolumeNotify() = default;

VolumeNotify::~VolumeNotify() {
  Stop();
}

// static
std::string VolumeNotify::MixerNameForOutput() {
  using platform::audio::AudioOutputSpec;
  AudioOutputSpec spec = platform::audio::AudioOutputSpecFromEnvironment();
  switch (spec.kind) {
    // These outputs have no card mixer, and the empty name makes Start answer false.
    case AudioOutputSpec::Kind::kNull:
    case AudioOutputSpec::Kind::kWav:
      return std::string();
    case AudioOutputSpec::Kind::kAlsa:
      if (!spec.target.empty()) {
        // "hw:1,0" and "plughw:1" belong to card 1's mixer "hw:1".
        std::string::size_type colon = spec.target.find(':');
        if (colon != std::string::npos) {
          // For "hw:1,0" this is "1,0", and the next line cuts it at the comma to "1". Without a
          // comma find returns npos, so substr keeps the whole text.
          std::string card = spec.target.substr(colon + 1);
          card = card.substr(0, card.find(','));
          return "hw:" + card;
        }
        return spec.target;
      }
      return "default";
    case AudioOutputSpec::Kind::kDefault:
      return "default";
  }
  return std::string();
}

bool VolumeNotify::Start() {
  Stop();
  std::string name = MixerNameForOutput();
  if (name.empty())
    return false;
  // Without any sound card there is no mixer to watch (and ALSA would only
  // complain about the missing control device).
  int card = -1;
  // Starting from -1 asks for the first card, and the number stays -1 when there is none.
  if (snd_card_next(&card) < 0 || card < 0)
    return false;
  auto watch = std::make_unique<AlsaMixerWatch>(this);
  if (!watch->Open(name))
    return false;
  float level;
  if (!watch->ReadLevel(&level))
    return false;
  // Stored before the thread starts, so its first report is compared with this level instead of 0.
  last_volume_ = static_cast<int>(level * 100);
  watch->StartThread();
  watch_ = std::move(watch);
  return true;
}

void VolumeNotify::Stop() {
  // Joins the thread first, so a late report cannot overwrite the 0 stored next.
  watch_.reset();
  last_volume_ = 0;
}

boost::signals2::connection VolumeNotify::ConnectVolumeChanged(
    const VolumeChangedSignal::slot_type& slot) {
  return volume_changed_.connect(slot);
}

void VolumeNotify::OnLevelChanged(float level) {
  const int value = static_cast<int>(level * 100);
  const int last = last_volume_;
  if (value == last)
    return;
  // Fires before the new value is stored, so during the call last_volume_ still holds the old one.
  volume_changed_(last, value);
  last_volume_ = value;
}
