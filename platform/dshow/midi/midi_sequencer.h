// Plays a MidiFile on a MidiSynth: renders PCM from a position on, sending
// each event at its exact frame. Seeking silences the synthesiser and
// replays the controller, program, pitch-bend and system-exclusive events
// before the new position (notes are not replayed), so the music goes on
// with the right instruments.

#ifndef PLATFORM_DSHOW_MIDI_MIDI_SEQUENCER_H_
#define PLATFORM_DSHOW_MIDI_MIDI_SEQUENCER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "platform/dshow/midi/midi_file.h"
#include "platform/dshow/midi/midi_synth.h"

namespace platform {
namespace dshow {

class MidiSequencer {
 public:
  MidiSequencer(std::shared_ptr<const MidiFile> file,
                std::unique_ptr<MidiSynth> synth);
  ~MidiSequencer();
  MidiSequencer(const MidiSequencer&) = delete;
  MidiSequencer& operator=(const MidiSequencer&) = delete;

  int rate() const { return synth_->rate(); }
  const MidiFile& file() const { return *file_; }

  // Moves to |time| (100 ns units, clamped to the file).
  void Seek(int64_t time);
  // The frame the next Render starts at, from the start of the file.
  int64_t frame() const { return frame_; }
  // The frame at |time|.
  int64_t FrameAt(int64_t time) const;

  // Renders |frames| stereo frames into |out| and moves on.
  void Render(int16_t* out, size_t frames);

 private:
  void Send(const MidiEvent& event);
  void SendDueEvents();

  const std::shared_ptr<const MidiFile> file_;
  const std::unique_ptr<MidiSynth> synth_;
  int64_t frame_ = 0;
  size_t next_event_ = 0;
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_MIDI_MIDI_SEQUENCER_H_
