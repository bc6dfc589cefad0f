// Standard MIDI files written byte by byte for tests.

#ifndef PLATFORM_DSHOW_MIDI_MIDI_FILE_TEST_UTIL_H_
#define PLATFORM_DSHOW_MIDI_MIDI_FILE_TEST_UTIL_H_

#include <stdint.h>

#include <string>
#include <vector>

namespace platform {
namespace dshow {
namespace test {

using Bytes = std::vector<uint8_t>;

// A variable-length quantity.
Bytes VarLen(uint32_t value);
// An "MTrk" chunk around |events| (delta times included by the caller).
Bytes TrackChunk(const Bytes& events);
// "MThd" with |format|, one entry per track and |division|, then the
// tracks.
Bytes SmfFile(uint16_t format,
              uint16_t division,
              const std::vector<Bytes>& tracks);
// The file inside a RIFF "RMID" wrapper.
Bytes RmidFile(const Bytes& smf);

// A format 0 tune of |notes| piano notes, each |note_ms| long (at 120
// beats per minute, 96 ticks per quarter note: |note_ms| a multiple of
// 125/24 ms is exact), ending with the last note-off.
Bytes Tune(int notes, int note_ms);

bool WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace test
}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_MIDI_MIDI_FILE_TEST_UTIL_H_
