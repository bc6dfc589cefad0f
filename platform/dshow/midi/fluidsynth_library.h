// The synthesiser library, loaded on first use so that a process that
// never makes a MIDI renderer never maps it (nor the many libraries it
// pulls in). Only the functions the synthesiser calls are looked up.

#ifndef PLATFORM_DSHOW_MIDI_FLUIDSYNTH_LIBRARY_H_
#define PLATFORM_DSHOW_MIDI_FLUIDSYNTH_LIBRARY_H_

#include <fluidsynth.h>
#include "platform/kernel/library_binder.h"
#include "platform/types.h"

namespace platform {
namespace dshow {

#define PLATFORM_FLUIDSYNTH_FUNCTIONS(X) \
  X(fluid_is_soundfont)                  \
  X(fluid_set_log_function)              \
  X(new_fluid_settings)                  \
  X(delete_fluid_settings)               \
  X(fluid_settings_setnum)               \
  X(fluid_settings_setint)               \
  X(new_fluid_synth)                     \
  X(delete_fluid_synth)                  \
  X(fluid_synth_sfload)                  \
  X(fluid_synth_noteon)                  \
  X(fluid_synth_noteoff)                 \
  X(fluid_synth_key_pressure)            \
  X(fluid_synth_cc)                      \
  X(fluid_synth_program_change)          \
  X(fluid_synth_channel_pressure)        \
  X(fluid_synth_pitch_bend)              \
  X(fluid_synth_sysex)                   \
  X(fluid_synth_system_reset)            \
  X(fluid_synth_write_s16)

struct PLATFORM_EXPORT_FOR_TESTING FluidSynthLibrary {
  // The library's file, by its ABI name.
  static constexpr char kFileName[] = "libfluidsynth.so.3";

  // Loaded once and kept for the life of the process; null when the
  // library or one of its functions cannot be had.
  static const FluidSynthLibrary* Get();

  PLATFORM_FLUIDSYNTH_FUNCTIONS(PLATFORM_LIBRARY_FUNCTION)
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_MIDI_FLUIDSYNTH_LIBRARY_H_
