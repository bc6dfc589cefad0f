// A MIDI file as the MIDI renderer parses it.

#include <stddef.h>
#include <stdint.h>

#include "platform/dshow/midi/midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto file = platform::dshow::MidiFile::Parse(data, size);
  if (!file)
    return 0;
  // Every system-exclusive event must point inside the kept bytes.
  for (const auto& event : file->events()) {
    if (event.status == 0xF0 &&
        static_cast<uint64_t>(event.sysex_offset) + event.sysex_length >
            file->sysex_data().size()) {
      __builtin_trap();
    }
  }
  return 0;
}
