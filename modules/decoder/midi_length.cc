#include "modules/decoder/midi_length.h"

#include <string.h>

#include <algorithm>
#include <vector>

namespace codec_module {

namespace {

constexpr int kSmfHeaderSize = 14;
// How far into a RIFF file its "data" chunk is looked for.
constexpr int64_t kMaxRiffScan = 1 << 20;
// Larger files are no song a listener keeps; their length is not read.
constexpr int64_t kMaxMidiBytes = 16 << 20;
// Lengths beyond a day come from damaged times, not from music.
constexpr long double kMaxLength = 24.0L * 3600 * 10000000;
constexpr uint32_t kDefaultTempo = 500000;  // Microseconds a beat: 120 bpm.

uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

uint32_t Le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool ReadExactly(ByteSource* source, int64_t at, int length, uint8_t* out) {
  int done = 0;
  while (done < length) {
    const int read = source->Read(at + done, length - done, out + done);
    if (read <= 0)
      return false;
    done += read;
  }
  return true;
}

bool IsSmfHeader(const uint8_t* header) {
  const uint32_t length = Be32(header + 4);
  const int format = header[8] << 8 | header[9];
  const int tracks = header[10] << 8 | header[11];
  const int division = header[12] << 8 | header[13];
  if (memcmp(header, "MThd", 4) != 0 || length < 6 || format > 2 ||
      tracks == 0 || (division & 0x7FFF) == 0) {
    return false;
  }
  // Frames per second times ticks per frame: the ticks must not be 0.
  return !(division & 0x8000) || (division & 0xFF) != 0;
}

// Where the MIDI data of a RIFF RMID file starts, or -1.
int64_t RmidDataOffset(ByteSource* source) {
  int64_t at = 12;
  uint8_t chunk[8];
  while (at < kMaxRiffScan && ReadExactly(source, at, sizeof(chunk), chunk)) {
    const uint32_t length = Le32(chunk + 4);
    if (memcmp(chunk, "data", 4) == 0)
      return at + 8;
    at += 8 + static_cast<int64_t>(length) + (length & 1);
  }
  return -1;
}

// The bytes of |source| from |at| on, at most kMaxMidiBytes; false when
// there are more.
bool ReadRest(ByteSource* source, int64_t at, std::vector<uint8_t>* out) {
  uint8_t buffer[16384];
  while (true) {
    const int read = source->Read(at, sizeof(buffer), buffer);
    if (read < 0)
      return false;
    if (read == 0)
      return true;
    if (static_cast<int64_t>(out->size()) + read > kMaxMidiBytes)
      return false;
    out->insert(out->end(), buffer, buffer + read);
    at += read;
  }
}

struct TempoChange {
  int64_t tick;
  uint32_t tempo;  // Microseconds a beat.
};

// One track chunk's body walked event by event.
class TrackWalk {
 public:
  TrackWalk(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // Reads every event; false when the track is damaged. Its tempo changes
  // go to |tempos|.
  bool Walk(std::vector<TempoChange>* tempos) {
    uint8_t running = 0;
    while (at_ < size_) {
      uint32_t delta = 0;
      if (!Number(&delta))
        return false;
      end_tick_ += delta;
      uint8_t status = 0;
      if (!Byte(&status))
        return false;
      if (status < 0x80) {
        // Running status: the byte was the first data byte.
        if (!running)
          return false;
        --at_;
        status = running;
      }
      if (status == 0xFF) {
        uint8_t type = 0;
        uint32_t length = 0;
        if (!Byte(&type) || !Number(&length) || length > size_ - at_)
          return false;
        if (type == 0x51 && length == 3) {
          const uint8_t* p = data_ + at_;
          tempos->push_back({end_tick_, static_cast<uint32_t>(
                                            p[0] << 16 | p[1] << 8 | p[2])});
        }
        at_ += length;
        if (type == 0x2F)
          return true;
      } else if (status == 0xF0 || status == 0xF7) {
        uint32_t length = 0;
        if (!Number(&length) || length > size_ - at_)
          return false;
        at_ += length;
        running = 0;
      } else if (status >= 0xF0) {
        return false;  // System messages other than exclusive are no file's.
      } else {
        running = status;
        const size_t data_bytes =
            (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        if (data_bytes > size_ - at_)
          return false;
        at_ += data_bytes;
      }
    }
    return true;
  }

  int64_t end_tick() const { return end_tick_; }

 private:
  bool Byte(uint8_t* out) {
    if (at_ >= size_)
      return false;
    *out = data_[at_++];
    return true;
  }

  // A variable-length quantity: at most four bytes.
  bool Number(uint32_t* out) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t byte = 0;
      if (!Byte(&byte))
        return false;
      value = value << 7 | (byte & 0x7F);
      if (!(byte & 0x80)) {
        *out = value;
        return true;
      }
    }
    return false;
  }

  const uint8_t* const data_;
  const size_t size_;
  size_t at_ = 0;
  int64_t end_tick_ = 0;
};

// The time of |ticks| under a tempo map sorted by tick, in 100-ns units.
long double TicksToTime(int64_t ticks,
                        const std::vector<TempoChange>& tempos,
                        int division) {
  if (division & 0x8000) {
    // Frames a second (29 stands for 29.97) times ticks a frame.
    const int fps = -static_cast<int8_t>(division >> 8);
    const long double rate =
        (fps == 29 ? 29.97L : fps) * static_cast<long double>(division & 0xFF);
    return ticks * 10000000.0L / rate;
  }
  long double time = 0;
  int64_t tick = 0;
  uint32_t tempo = kDefaultTempo;
  for (const TempoChange& change : tempos) {
    if (change.tick >= ticks)
      break;
    time += (change.tick - tick) * 10.0L * tempo / division;
    tick = change.tick;
    tempo = change.tempo;
  }
  return time + (ticks - tick) * 10.0L * tempo / division;
}

}  // namespace

int64_t MidiDataOffset(ByteSource* source) {
  uint8_t header[kSmfHeaderSize];
  if (!ReadExactly(source, 0, kSmfHeaderSize, header))
    return -1;
  if (memcmp(header, "RIFF", 4) == 0 && memcmp(header + 8, "RMID", 4) == 0) {
    const int64_t data = RmidDataOffset(source);
    return data >= 0 && ReadExactly(source, data, kSmfHeaderSize, header) &&
                   IsSmfHeader(header)
               ? data
               : -1;
  }
  return IsSmfHeader(header) ? 0 : -1;
}

bool MidiLength(ByteSource* source, int64_t* duration) {
  const int64_t offset = MidiDataOffset(source);
  std::vector<uint8_t> bytes;
  if (offset < 0 || !ReadRest(source, offset, &bytes) ||
      bytes.size() < kSmfHeaderSize) {
    return false;
  }
  const int format = bytes[8] << 8 | bytes[9];
  const int tracks = bytes[10] << 8 | bytes[11];
  const int division = bytes[12] << 8 | bytes[13];
  // Format 0 and 1 tracks play at once under one tempo map; format 2
  // tracks one after another, each under its own.
  std::vector<TempoChange> tempos;
  int64_t longest = 0;
  long double sequence = 0;
  size_t at = 8 + static_cast<size_t>(Be32(&bytes[4]));
  int found = 0;
  while (found < tracks && at <= bytes.size() && bytes.size() - at >= 8) {
    const uint32_t length = Be32(&bytes[at + 4]);
    at += 8;
    if (length > bytes.size() - at)
      return false;
    if (memcmp(&bytes[at - 8], "MTrk", 4) == 0) {
      ++found;
      TrackWalk track(&bytes[at], length);
      std::vector<TempoChange> own;
      if (!track.Walk(format == 2 ? &own : &tempos))
        return false;
      longest = std::max(longest, track.end_tick());
      if (format == 2)
        sequence += TicksToTime(track.end_tick(), own, division);
    }
    at += length;
  }
  if (found == 0)
    return false;
  if (format != 2) {
    // Tempo changes of every track, in time order; equal ticks keep the
    // order of the tracks.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) {
                       return a.tick < b.tick;
                     });
    sequence = TicksToTime(longest, tempos, division);
  }
  if (sequence > kMaxLength)
    return false;
  *duration = static_cast<int64_t>(sequence + 0.5L);
  return true;
}

}  // namespace codec_module
