#include "platform/dshow/midi/midi_synth.h"

#include <mutex>

#include "platform/dshow/midi/fluidsynth_library.h"

namespace platform {
namespace dshow {

namespace {

// The library's own gain (0.2) leaves a piano melody near -40 dBFS, far
// quieter than any other file plays; this one puts it near -21, the level
// of other music, with its peaks 10 dB under full scale for arrangements of
// many voices.
constexpr double kGain = 1.5;

// Loaded before any synthesiser exists: Create refuses without it.
const FluidSynthLibrary* Fluid() {
  return FluidSynthLibrary::Get();
}

// The library's own chatter (informational and debug lines) stays off the
// program's standard error; warnings and errors are still printed.
void QuietLibraryLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    Fluid()->fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    Fluid()->fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  });
}

}  // namespace

void MidiSynth::SettingsDeleter::operator()(fluid_settings_t* settings) const {
  Fluid()->delete_fluid_settings(settings);
}

void MidiSynth::SynthDeleter::operator()(fluid_synth_t* synth) const {
  Fluid()->delete_fluid_synth(synth);
}

std::unique_ptr<MidiSynth> MidiSynth::Create(const std::string& soundfont,
                                             int rate) {
  if (soundfont.empty() || rate <= 0 || !Fluid())
    return nullptr;
  // Checked first: the library's fallback loaders complain loudly about
  // files that are no soundfont at all.
  if (!Fluid()->fluid_is_soundfont(soundfont.c_str()))
    return nullptr;
  QuietLibraryLog();
  Settings settings(Fluid()->new_fluid_settings());
  if (!settings)
    return nullptr;
  // Rendering is driven by our own thread; the library starts none.
  if (Fluid()->fluid_settings_setnum(settings.get(), "synth.sample-rate",
                                     rate) != FLUID_OK ||
      Fluid()->fluid_settings_setnum(settings.get(), "synth.gain", kGain) !=
          FLUID_OK ||
      Fluid()->fluid_settings_setint(settings.get(), "synth.cpu-cores", 1) !=
          FLUID_OK)
    return nullptr;
  Synth synth(Fluid()->new_fluid_synth(settings.get()));
  if (!synth || Fluid()->fluid_synth_sfload(synth.get(), soundfont.c_str(),
                                            1) == FLUID_FAILED)
    return nullptr;
  return std::unique_ptr<MidiSynth>(
      new MidiSynth(rate, std::move(settings), std::move(synth)));
}

MidiSynth::MidiSynth(int rate, Settings settings, Synth synth)
    : rate_(rate), settings_(std::move(settings)), synth_(std::move(synth)) {}

void MidiSynth::Send(const MidiEvent& event, const uint8_t* sysex) {
  fluid_synth_t* synth = synth_.get();
  const int channel = event.status & 0x0F;
  switch (event.status & 0xF0) {
    case 0x80:
      Fluid()->fluid_synth_noteoff(synth, channel, event.data1);
      break;
    case 0x90:
      // Velocity 0 is a note-off.
      if (event.data2 == 0)
        Fluid()->fluid_synth_noteoff(synth, channel, event.data1);
      else
        Fluid()->fluid_synth_noteon(synth, channel, event.data1, event.data2);
      break;
    case 0xA0:
      Fluid()->fluid_synth_key_pressure(synth, channel, event.data1,
                                        event.data2);
      break;
    case 0xB0:
      Fluid()->fluid_synth_cc(synth, channel, event.data1, event.data2);
      break;
    case 0xC0:
      Fluid()->fluid_synth_program_change(synth, channel, event.data1);
      break;
    case 0xD0:
      Fluid()->fluid_synth_channel_pressure(synth, channel, event.data1);
      break;
    case 0xE0:
      Fluid()->fluid_synth_pitch_bend(synth, channel,
                                      event.data1 | (event.data2 << 7));
      break;
    case 0xF0:
      if (event.status == 0xF0 && sysex && event.sysex_length > 0) {
        Fluid()->fluid_synth_sysex(synth, reinterpret_cast<const char*>(sysex),
                                   static_cast<int>(event.sysex_length),
                                   nullptr, nullptr, nullptr, 0);
      }
      break;
  }
}

void MidiSynth::Reset() {
  Fluid()->fluid_synth_system_reset(synth_.get());
}

void MidiSynth::Render(int16_t* out, size_t frames) {
  // The library takes an int count; render in pieces it can take.
  constexpr size_t kMaxPiece = 1 << 16;
  while (frames > 0) {
    const size_t piece = frames < kMaxPiece ? frames : kMaxPiece;
    Fluid()->fluid_synth_write_s16(synth_.get(), static_cast<int>(piece), out,
                                   0, 2, out, 1, 2);
    out += piece * 2;
    frames -= piece;
  }
}

}  // namespace dshow
}  // namespace platform
