// The sound library, loaded when an ALSA output or mixer is first used, so
// that a process that plays through the null or capture output (or plays
// nothing) never maps it. Its header gives the types and constants only;
// every function is called through this table (internal to the audio area).

#ifndef PLATFORM_AUDIO_ALSA_LIBRARY_H_
#define PLATFORM_AUDIO_ALSA_LIBRARY_H_

#include <alsa/asoundlib.h>

#include <memory>
#include <string>
#include "platform/kernel/library_binder.h"
#include "platform/types.h"

namespace platform {
namespace audio {

#define PLATFORM_ALSA_FUNCTIONS(X)             \
  X(snd_lib_error_set_handler)                 \
  X(snd_strerror)                              \
  X(snd_card_next)                             \
  X(snd_device_name_hint)                      \
  X(snd_device_name_get_hint)                  \
  X(snd_device_name_free_hint)                 \
  X(snd_mixer_open)                            \
  X(snd_mixer_close)                           \
  X(snd_mixer_attach)                          \
  X(snd_mixer_load)                            \
  X(snd_mixer_first_elem)                      \
  X(snd_mixer_elem_next)                       \
  X(snd_mixer_handle_events)                   \
  X(snd_mixer_poll_descriptors)                \
  X(snd_mixer_poll_descriptors_count)          \
  X(snd_mixer_poll_descriptors_revents)        \
  X(snd_mixer_selem_register)                  \
  X(snd_mixer_selem_get_name)                  \
  X(snd_mixer_selem_is_active)                 \
  X(snd_mixer_selem_has_playback_volume)       \
  X(snd_mixer_selem_get_playback_volume)       \
  X(snd_mixer_selem_get_playback_volume_range) \
  X(snd_pcm_open)                              \
  X(snd_pcm_close)                             \
  X(snd_pcm_state)                             \
  X(snd_pcm_avail_update)                      \
  X(snd_pcm_writei)                            \
  X(snd_pcm_delay)                             \
  X(snd_pcm_rewindable)                        \
  X(snd_pcm_rewind)                            \
  X(snd_pcm_start)                             \
  X(snd_pcm_pause)                             \
  X(snd_pcm_drop)                              \
  X(snd_pcm_prepare)                           \
  X(snd_pcm_resume)                            \
  X(snd_pcm_poll_descriptors_count)            \
  X(snd_pcm_poll_descriptors)                  \
  X(snd_pcm_poll_descriptors_revents)          \
  X(snd_pcm_hw_params_sizeof)                  \
  X(snd_pcm_hw_params)                         \
  X(snd_pcm_hw_params_any)                     \
  X(snd_pcm_hw_params_can_pause)               \
  X(snd_pcm_hw_params_test_format)             \
  X(snd_pcm_hw_params_set_access)              \
  X(snd_pcm_hw_params_set_format)              \
  X(snd_pcm_hw_params_set_channels_near)       \
  X(snd_pcm_hw_params_set_rate_resample)       \
  X(snd_pcm_hw_params_set_rate_near)           \
  X(snd_pcm_hw_params_set_buffer_time_near)    \
  X(snd_pcm_hw_params_set_period_time_near)    \
  X(snd_pcm_hw_params_get_buffer_size)         \
  X(snd_pcm_hw_params_get_period_size)         \
  X(snd_pcm_sw_params_sizeof)                  \
  X(snd_pcm_sw_params)                         \
  X(snd_pcm_sw_params_current)                 \
  X(snd_pcm_sw_params_get_boundary)            \
  X(snd_pcm_sw_params_set_start_threshold)

struct PLATFORM_EXPORT_FOR_TESTING AlsaLibrary {
  // The library's file, by its ABI name.
  static constexpr char kFileName[] = "libasound.so.2";

  // Loaded on the first call and kept for the life of the process (outputs
  // and mixers may live until it ends); null when it cannot be had, and
  // then LoadError() says why.
  static const AlsaLibrary* Get();
  static const std::string& LoadError();

  // Loads |file| afresh: null, with |error| set, when the file or one of
  // the functions is missing. Get() uses it with kFileName.
  static std::unique_ptr<AlsaLibrary> Load(const char* file,
                                           std::string* error);

  PLATFORM_ALSA_FUNCTIONS(PLATFORM_LIBRARY_FUNCTION)
};

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_ALSA_LIBRARY_H_
