/*
 * Turns a list of timed events into PCM by alternating two steps: send what is due at the current
 * frame, then synthesise up to the next event. Seek and Render share one position, frame_ and
 * next_event_, and convert times through FrameAt, so they agree on the frame of each event. The
 * scans stop at the first later event, so the list must be in time order. Nothing here locks;
 * callers must not overlap.
 */
#include "platform/dshow/midi/midi_sequencer.h"

#include <algorithm>

namespace platform {
namespace dshow {

namespace {

constexpr int64_t kSequencerUnitsPerSecond = 10000000;

// What sets up a channel rather than sounds a note.
bool IsStateEvent(const MidiEvent& event) {
  // The low nibble is the channel, so 0xB3 matches 0xB0. Under 0xF0 it is part of the status
  // itself, hence the second comparison.
  switch (event.status & 0xF0) {
    case 0xB0:
    case 0xC0:
    case 0xE0:
      return true;
    case 0xF0:
      return event.status == 0xF0;
    default:
      return false;
  }
}

}  // namespace

MidiSequencer::MidiSequencer(std::shared_ptr<const MidiFile> file,
                             std::unique_ptr<MidiSynth> synth)
    : file_(std::move(file)), synth_(std::move(synth)) {}

MidiSequencer::~MidiSequencer() = default;

int64_t MidiSequencer::FrameAt(int64_t time) const {
  // Multiplies in 128 bits so long times cannot overflow, then truncates: 1,250,000 at 44100 Hz is
  // 5512.5, giving frame 5512.
  return static_cast<int64_t>(static_cast<__int128>(time) * rate() /
                              kSequencerUnitsPerSecond);
}

void MidiSequencer::Seek(int64_t time) {
  time = std::clamp<int64_t>(time, 0, file_->duration());
  // Must precede the replay, which would otherwise be wiped.
  synth_->Reset();
  frame_ = FrameAt(time);
  const std::vector<MidiEvent>& events = file_->events();
  next_event_ = 0;
  // Strictly before: events on the target frame, notes included, are left for Render.
  while (next_event_ < events.size() &&
         FrameAt(events[next_event_].time) < frame_) {
    const MidiEvent& event = events[next_event_++];
    if (IsStateEvent(event))
      Send(event);
  }
}

void MidiSequencer::Send(const MidiEvent& event) {
  const std::vector<uint8_t>& sysex = file_->sysex_data();
  synth_->Send(event, event.sysex_length > 0 ? sysex.data() + event.sysex_offset
                                             : nullptr);
}

void MidiSequencer::SendDueEvents() {
  const std::vector<MidiEvent>& events = file_->events();
  while (next_event_ < events.size() &&
         FrameAt(events[next_event_].time) <= frame_) {
    const MidiEvent& event = events[next_event_++];
    Send(event);
  }
}

void MidiSequencer::Render(int16_t* out, size_t frames) {
  const std::vector<MidiEvent>& events = file_->events();
  while (frames > 0) {
    SendDueEvents();
    size_t piece = frames;
    if (next_event_ < events.size()) {
      // Later than frame_ once due events are sent, so each pass advances. With 10000 frames
      // wanted and an event 6000 ahead, the pieces are 6000 and 4000.
      piece = static_cast<size_t>(
          std::min<int64_t>(piece, FrameAt(events[next_event_].time) - frame_));
    }
    synth_->Render(out, piece);
    out += piece * 2;
    frames -= piece;
    frame_ += static_cast<int64_t>(piece);
  }
}

}  // namespace dshow
}  // namespace platform
