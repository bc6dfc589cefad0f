// A standard MIDI file (format 0, 1 or 2, optionally inside a RIFF "RMID"
// wrapper) read into one list of timed events. Tracks are merged (format 2
// tracks play one after another), tempo changes are applied, and each event
// carries its time from the start of the file in 100 ns units. Only what a
// synthesiser needs is kept: channel messages and system-exclusive messages.
//
// Parsing checks every length against the bytes given, so a damaged or
// hostile file is refused instead of read past its end.

#ifndef PLATFORM_DSHOW_MIDI_MIDI_FILE_H_
#define PLATFORM_DSHOW_MIDI_MIDI_FILE_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>
#include "platform/types.h"

namespace platform {
namespace dshow {

struct MidiEvent {
  int64_t time = 0;    // 100 ns units from the start of the file
  uint8_t status = 0;  // 0x80-0xEF channel message, 0xF0 system exclusive
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  // System exclusive only: the message bytes after 0xF0, without the
  // closing 0xF7, at |sysex_offset| in MidiFile::sysex_data().
  uint32_t sysex_offset = 0;
  uint32_t sysex_length = 0;
};

class PLATFORM_EXPORT_FOR_TESTING MidiFile {
 public:
  // Null when |data| is not a complete, well-formed MIDI file.
  static std::unique_ptr<MidiFile> Parse(const uint8_t* data, size_t size);

  // Sorted by time; events of equal time keep the file's order.
  const std::vector<MidiEvent>& events() const { return events_; }
  const std::vector<uint8_t>& sysex_data() const { return sysex_data_; }
  // Up to the last event or end-of-track mark, whichever is later.
  int64_t duration() const { return duration_; }

 private:
  MidiFile() = default;

  std::vector<MidiEvent> events_;
  std::vector<uint8_t> sysex_data_;
  int64_t duration_ = 0;
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_MIDI_MIDI_FILE_H_
