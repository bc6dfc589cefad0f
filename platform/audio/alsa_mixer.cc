/*
 * Finds a playback volume control in a card's mixer, reads it as a fraction of its range and
 * reports changes from a thread. Open returns a mixer only after its control was found and read
 * once, so later reads use element_ unchecked. Watch starts the thread, which sleeps in poll on a
 * pipe and the mixer's descriptors; the destructor writes to the pipe and joins before it closes
 * either.
 */
#include "platform/audio/alsa_mixer.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <vector>

#include "alsa_library.h"

namespace platform {
namespace audio {

std::string AlsaMixerNameForDevice(const std::string& device) {
  const std::string::size_type colon = device.find(':');
  if (colon == std::string::npos)
    return device;
  std::string card = device.substr(colon + 1);
  // Without a comma find gives npos and substr keeps the rest: "plughw:1" becomes "hw:1".
  return "hw:" + card.substr(0, card.find(','));
}

bool AlsaHasSoundCard() {
  const AlsaLibrary* alsa = AlsaLibrary::Get();
  // -1 asks for the first card, and stays when there is none.
  int card = -1;
  return alsa && alsa->snd_card_next(&card) == 0 && card >= 0;
}

// static
std::unique_ptr<AlsaMixer> AlsaMixer::Open(const std::string& name) {
  // Without any sound card there is no mixer (and ALSA would only complain
  // about the missing control device).
  if (!AlsaHasSoundCard())
    return nullptr;
  std::unique_ptr<AlsaMixer> mixer(new AlsaMixer(AlsaLibrary::Get(), name));
  if (!mixer->Load())
    return nullptr;
  return mixer;
}

AlsaMixer::AlsaMixer(const AlsaLibrary* alsa, const std::string& name)
    : alsa_(alsa), name_(name) {}

AlsaMixer::~AlsaMixer() {
  if (thread_.joinable()) {
    char byte = 0;
    ssize_t written = write(wake_[1], &byte, 1);
    (void)written;
    thread_.join();
  }
  for (int fd : wake_) {
    if (fd >= 0)
      close(fd);
  }
  if (mixer_)
    alsa_->snd_mixer_close(mixer_);
}

bool AlsaMixer::Load() {
  if (alsa_->snd_mixer_open(&mixer_, 0) < 0) {
    mixer_ = nullptr;
    return false;
  }
  if (alsa_->snd_mixer_attach(mixer_, name_.c_str()) < 0 ||
      alsa_->snd_mixer_selem_register(mixer_, nullptr, nullptr) < 0 ||
      alsa_->snd_mixer_load(mixer_) < 0) {
    // mixer_ stays set here; the destructor closes it.
    return false;
  }
  element_ = FindVolumeElement();
  float level;
  return element_ && ReadLevelLocked(&level);
}

snd_mixer_elem_t* AlsaMixer::FindVolumeElement() {
  // Each name is tried on every element before the next name, so preference beats mixer order; the
  // empty one matches any.
  for (const char* wanted : {"Master", "PCM", ""}) {
    for (snd_mixer_elem_t* element = alsa_->snd_mixer_first_elem(mixer_);
         element; element = alsa_->snd_mixer_elem_next(element)) {
      if (!alsa_->snd_mixer_selem_is_active(element) ||
          !alsa_->snd_mixer_selem_has_playback_volume(element)) {
        continue;
      }
      if (!*wanted ||
          std::string(alsa_->snd_mixer_selem_get_name(element)) == wanted) {
        return element;
      }
    }
  }
  return nullptr;
}

bool AlsaMixer::ReadLevel(float* level) {
  std::lock_guard<std::mutex> lock(lock_);
  return ReadLevelLocked(level);
}

bool AlsaMixer::ReadLevelLocked(float* level) {
  long min = 0, max = 0, value = 0;
  // An empty range would divide by zero below. With 0 to 64, a value of 48 reads as 0.75.
  if (alsa_->snd_mixer_selem_get_playback_volume_range(element_, &min, &max) <
          0 ||
      max <= min) {
    return false;
  }
  if (alsa_->snd_mixer_selem_get_playback_volume(
          element_, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0) {
    return false;
  }
  *level = static_cast<float>(value - min) / static_cast<float>(max - min);
  return true;
}

bool AlsaMixer::Watch(LevelChanged changed) {
  // Works once: thread_ stays joinable even after Run has returned.
  if (thread_.joinable() || !changed || pipe(wake_) != 0)
    return false;
  // Set before the thread starts, as Run reads it without the lock.
  changed_ = std::move(changed);
  thread_ = std::thread([this] { Run(); });
  return true;
}

void AlsaMixer::Run() {
  pthread_setname_np(pthread_self(), "VolumeWatch");
  // Slot 0 is the pipe's; the mixer's descriptors follow from 1.
  std::vector<pollfd> fds(1);
  int count = 0;
  {
    std::lock_guard<std::mutex> lock(lock_);
    count = alsa_->snd_mixer_poll_descriptors_count(mixer_);
    if (count > 0) {
      fds.resize(count + 1);
      alsa_->snd_mixer_poll_descriptors(mixer_, &fds[1], count);
    }
  }
  fds[0] = {wake_[0], POLLIN, 0};
  while (true) {
    if (poll(fds.data(), fds.size(), -1) < 0)
      continue;
    if (fds[0].revents)
      return;
    float level = 0;
    bool read = false;
    {
      std::lock_guard<std::mutex> lock(lock_);
      unsigned short revents = 0;
      alsa_->snd_mixer_poll_descriptors_revents(mixer_, &fds[1], count,
                                                &revents);
      if (revents & (POLLERR | POLLNVAL | POLLHUP))
        return;  // The card went away.
      // Takes in the pending events, so that the read below sees the new value.
      alsa_->snd_mixer_handle_events(mixer_);
      read = ReadLevelLocked(&level);
    }
    // Called with lock_ released, so the callback may use ReadLevel; it must not destroy the
    // mixer, whose destructor joins this thread.
    if (read)
      changed_(level);
  }
}

}  // namespace audio
}  // namespace platform
