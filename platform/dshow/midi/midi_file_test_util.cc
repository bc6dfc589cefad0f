/*
 * Builds MIDI files in memory from the inside out: event bytes go into a track chunk, chunks go
 * behind a header, and the result can be put in a RIFF wrapper or written to disk. Lengths and
 * counts are derived from the data given, but the event bytes themselves are not checked, so a
 * test can pass malformed ones.
 */
#include "platform/dshow/midi/midi_file_test_util.h"

#include <stdio.h>

namespace platform {
namespace dshow {
namespace test {

namespace {

void Append32(Bytes* out, uint32_t value, bool big_endian) {
  for (int i = 0; i < 4; ++i) {
    // MIDI chunk lengths are stored highest byte first, RIFF lengths lowest byte first.
    const int shift = big_endian ? 24 - 8 * i : 8 * i;
    out->push_back(static_cast<uint8_t>(value >> shift));
  }
}

}  // namespace

Bytes VarLen(uint32_t value) {
  Bytes out{static_cast<uint8_t>(value & 0x7F)};
  // The last byte has its top bit clear and is made first; higher groups go in front with the bit
  // set. 500 becomes 0x74, then 0x83 0x74.
  while (value >>= 7)
    out.insert(out.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
  return out;
}

Bytes TrackChunk(const Bytes& events) {
  Bytes out{'M', 'T', 'r', 'k'};
  Append32(&out, static_cast<uint32_t>(events.size()), true);
  out.insert(out.end(), events.begin(), events.end());
  return out;
}

Bytes SmfFile(uint16_t format,
              uint16_t division,
              const std::vector<Bytes>& tracks) {
  Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
  const uint16_t count = static_cast<uint16_t>(tracks.size());
  for (uint16_t value : {format, count, division}) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
  }
  for (const Bytes& track : tracks) {
    Bytes chunk = TrackChunk(track);
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

Bytes RmidFile(const Bytes& smf) {
  Bytes out{'R', 'I', 'F', 'F'};
  const uint32_t data_size = static_cast<uint32_t>(smf.size());
  // The RIFF size covers "RMID" (4), the data chunk's header (8), the file and its pad byte. The
  // data chunk's own size leaves the pad out.
  Append32(&out, 4 + 8 + data_size + (data_size & 1), false);
  for (char c : std::string("RMIDdata"))
    out.push_back(static_cast<uint8_t>(c));
  Append32(&out, data_size, false);
  out.insert(out.end(), smf.begin(), smf.end());
  if (data_size & 1)
    out.push_back(0);
  return out;
}

Bytes Tune(int notes, int note_ms) {
  // 120 beats per minute: 96 ticks last 500 ms.
  const uint32_t ticks = static_cast<uint32_t>(note_ms * 96 / 500);
  Bytes track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tempo 500000
                 0x00, 0xC0, 0x00};                         // piano
  for (int i = 0; i < notes; ++i) {
    // Keys rise in whole tones from 60, so up to 34 notes stay within the data byte limit of 127.
    const uint8_t key = static_cast<uint8_t>(60 + 2 * i);
    Bytes on = {0x00, 0x90, key, 100};
    Bytes off = VarLen(ticks);
    off.insert(off.end(), {0x80, key, 0});
    track.insert(track.end(), on.begin(), on.end());
    track.insert(track.end(), off.begin(), off.end());
  }
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
  return SmfFile(0, 96, {track});
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file)
    return false;
  const bool written =
      fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; its result also tells
  // of buffered bytes that could not be stored.
  return fclose(file) == 0 && written;
}

}  // namespace test
}  // namespace dshow
}  // namespace platform
