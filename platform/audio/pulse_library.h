// The sound server's client library, loaded when a server output is first
// opened, so that a process that plays elsewhere (or plays nothing) never
// maps it. Its header gives the types and constants only; every function is
// called through this table (internal to the audio area).

#ifndef PLATFORM_AUDIO_PULSE_LIBRARY_H_
#define PLATFORM_AUDIO_PULSE_LIBRARY_H_

#include <pulse/pulseaudio.h>

#include <memory>
#include <string>

#include "platform/kernel/library_binder.h"
#include "platform/types.h"

namespace platform {
namespace audio {

#define PLATFORM_PULSE_FUNCTIONS(X) \
  X(pa_strerror)                    \
  X(pa_threaded_mainloop_new)       \
  X(pa_threaded_mainloop_free)      \
  X(pa_threaded_mainloop_start)     \
  X(pa_threaded_mainloop_stop)      \
  X(pa_threaded_mainloop_lock)      \
  X(pa_threaded_mainloop_unlock)    \
  X(pa_threaded_mainloop_wait)      \
  X(pa_threaded_mainloop_signal)    \
  X(pa_threaded_mainloop_get_api)   \
  X(pa_context_new)                 \
  X(pa_context_unref)               \
  X(pa_context_connect)             \
  X(pa_context_disconnect)          \
  X(pa_context_get_state)           \
  X(pa_context_set_state_callback)  \
  X(pa_context_errno)               \
  X(pa_stream_new)                  \
  X(pa_stream_unref)                \
  X(pa_stream_connect_playback)     \
  X(pa_stream_disconnect)           \
  X(pa_stream_get_state)            \
  X(pa_stream_set_state_callback)   \
  X(pa_stream_set_write_callback)   \
  X(pa_stream_set_started_callback) \
  X(pa_stream_writable_size)        \
  X(pa_stream_write)                \
  X(pa_stream_cork)                 \
  X(pa_stream_flush)                \
  X(pa_stream_drain)                \
  X(pa_stream_get_time)             \
  X(pa_stream_update_timing_info)   \
  X(pa_stream_get_buffer_attr)      \
  X(pa_operation_get_state)         \
  X(pa_operation_cancel)            \
  X(pa_operation_unref)

struct PLATFORM_EXPORT_FOR_TESTING PulseLibrary {
  // The library's file, by its ABI name.
  static constexpr char kFileName[] = "libpulse.so.0";

  // Loaded on the first call and kept for the life of the process; null
  // when it cannot be had, and then LoadError() says why.
  static const PulseLibrary* Get();
  static const std::string& LoadError();

  PLATFORM_PULSE_FUNCTIONS(PLATFORM_LIBRARY_FUNCTION)
};

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_PULSE_LIBRARY_H_
