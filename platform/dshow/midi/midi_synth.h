// A software synthesiser with one soundfont loaded, turning MIDI messages
// into 16-bit stereo PCM at a fixed rate. Not thread-safe: one thread
// sends and renders at a time.

#ifndef PLATFORM_DSHOW_MIDI_MIDI_SYNTH_H_
#define PLATFORM_DSHOW_MIDI_MIDI_SYNTH_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include <fluidsynth.h>

#include "platform/dshow/midi/midi_file.h"

namespace platform {
namespace dshow {

class MidiSynth {
 public:
  // Null when the soundfont cannot be loaded.
  static std::unique_ptr<MidiSynth> Create(const std::string& soundfont,
                                           int rate);
  MidiSynth(const MidiSynth&) = delete;
  MidiSynth& operator=(const MidiSynth&) = delete;

  int rate() const { return rate_; }

  // |sysex| holds the bytes of a system-exclusive event.
  void Send(const MidiEvent& event, const uint8_t* sysex);
  // Silences every voice at once and returns all channels to their power-on
  // state.
  void Reset();
  // Renders |frames| interleaved stereo frames into |out|.
  void Render(int16_t* out, size_t frames);

 private:
  struct SettingsDeleter {
    void operator()(fluid_settings_t* settings) const;
  };
  struct SynthDeleter {
    void operator()(fluid_synth_t* synth) const;
  };
  using Settings = std::unique_ptr<fluid_settings_t, SettingsDeleter>;
  using Synth = std::unique_ptr<fluid_synth_t, SynthDeleter>;

  MidiSynth(int rate, Settings settings, Synth synth);

  const int rate_;
  // The synthesiser refers to its settings, so it is declared after them
  // and goes first.
  Settings settings_;
  Synth synth_;
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_MIDI_MIDI_SYNTH_H_
