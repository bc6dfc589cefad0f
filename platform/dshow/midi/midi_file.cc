/*
 * Turns the bytes of a MIDI file into one time-ordered list of events. Parse strips a RIFF
 * wrapper, checks the header and runs ParseTrack over the announced tracks, which append to shared
 * event, tempo and system-exclusive lists stamped in ticks. Ticks become times only after the last
 * track is read, because a tempo change in one track also governs the others: TickClock is built
 * from the collected changes and then asked for each event's time. A length that does not fit its
 * chunk makes the whole parse return null.
 */
#include "platform/dshow/midi/midi_file.h"

#include <string.h>

#include <algorithm>

namespace platform {
namespace dshow {

namespace {

constexpr int64_t kMidiFileUnitsPerSecond = 10000000;
constexpr int64_t kUnitsPerMicrosecond = 10;
constexpr uint32_t kDefaultTempo = 500000;  // microseconds per quarter note
// Longer than anything real; keeps hostile tick counts from overflowing.
constexpr int64_t kMaxDuration = int64_t{24} * 3600 * kMidiFileUnitsPerSecond;

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
         (uint32_t{p[2]} << 8) | p[3];
}

uint16_t BigEndian16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t LittleEndian32(const uint8_t* p) {
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) |
         (uint32_t{p[1]} << 8) | p[0];
}

// A bounded cursor over a chunk's bytes.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool AtEnd() const { return pos_ >= size_; }
  bool Byte(uint8_t* out) {
    if (pos_ >= size_)
      return false;
    *out = data_[pos_++];
    return true;
  }
  bool Peek(uint8_t* out) const {
    if (pos_ >= size_)
      return false;
    *out = data_[pos_];
    return true;
  }
  // A variable-length quantity: at most four bytes, 28 bits.
  bool VarLen(uint32_t* out) {
    // Seven bits per byte, highest group first, with the top bit set on all but the last: 0x83
    // 0x74 gives 3 * 128 + 116 = 500.
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t byte;
      if (!Byte(&byte))
        return false;
      value = (value << 7) | (byte & 0x7F);
      if (!(byte & 0x80)) {
        *out = value;
        return true;
      }
    }
    // The fourth byte still announced another one.
    return false;
  }
  bool Bytes(size_t count, const uint8_t** out) {
    // Compared with what is left rather than by adding to pos_, which a huge count could wrap;
    // pos_ never passes size_, so the subtraction cannot.
    if (count > size_ - pos_)
      return false;
    *out = data_ + pos_;
    pos_ += count;
    return true;
  }

 private:
  const uint8_t* const data_;
  const size_t size_;
  size_t pos_ = 0;
};

// An event before its time is known; event.time stays 0 until Parse has a TickClock.
struct TickEvent {
  uint64_t tick;
  MidiEvent event;
};

struct TempoChange {
  uint64_t tick;
  uint32_t tempo;
};

// Reads one track from |start_tick| on. |end_tick| receives the tick of its
// end-of-track mark (or last event).
bool ParseTrack(Reader reader,
                uint64_t start_tick,
                std::vector<TickEvent>* events,
                std::vector<TempoChange>* tempos,
                std::vector<uint8_t>* sysex,
                uint64_t* end_tick) {
  uint64_t tick = start_tick;
  uint8_t running = 0;
  while (!reader.AtEnd()) {
    uint32_t delta;
    uint8_t status;
    if (!reader.VarLen(&delta) || !reader.Peek(&status))
      return false;
    tick += delta;
    // The byte was only peeked at: a status byte is consumed here, while a data byte stays unread
    // so that the channel message below takes it as its first data byte.
    if (status & 0x80) {
      reader.Byte(&status);
    } else if (running) {
      status = running;  // Running status: the byte is data.
    } else {
      return false;
    }
    if (status < 0xF0) {
      running = status;
      MidiEvent event;
      uint8_t byte;
      if (!reader.Byte(&byte))
        return false;
      event.status = status;
      event.data1 = byte & 0x7F;
      const uint8_t kind = status & 0xF0;
      // Program change (0xC0) and channel pressure (0xD0) carry one data byte, so data2 stays 0.
      if (kind != 0xC0 && kind != 0xD0) {
        if (!reader.Byte(&byte))
          return false;
        event.data2 = byte & 0x7F;
      }
      events->push_back({tick, event});
      continue;
    }
    // Meta and system-exclusive events cancel running status.
    running = 0;
    uint8_t type = 0;
    if (status == 0xFF && !reader.Byte(&type))
      return false;
    if (status != 0xFF && status != 0xF0 && status != 0xF7)
      return false;  // System common and real-time bytes have no place here.
    uint32_t length;
    const uint8_t* payload;
    if (!reader.VarLen(&length) || !reader.Bytes(length, &payload))
      return false;
    if (status == 0xF0) {
      size_t kept = length;
      if (kept > 0 && payload[kept - 1] == 0xF7)
        --kept;
      MidiEvent event;
      event.status = 0xF0;
      // An offset rather than a pointer, since the shared buffer may move as later messages are
      // appended.
      event.sysex_offset = static_cast<uint32_t>(sysex->size());
      event.sysex_length = static_cast<uint32_t>(kept);
      sysex->insert(sysex->end(), payload, payload + kept);
      events->push_back({tick, event});
    } else if (status == 0xFF && type == 0x51 && length >= 3) {
      // Three bytes, highest first: 07 A1 20 is 500000 microseconds per quarter note. A tempo of 0
      // is ignored, as it would make ticks take no time.
      const uint32_t tempo = (uint32_t{payload[0]} << 16) |
                             (uint32_t{payload[1]} << 8) | payload[2];
      if (tempo > 0)
        tempos->push_back({tick, tempo});
    } else if (status == 0xFF && type == 0x2F) {
      // Bytes after the end-of-track mark are not read. A track without the mark simply ends with
      // its data, at the tick of its last event.
      break;
    }
  }
  *end_tick = tick;
  return true;
}

// Converts ticks to 100 ns units through the tempo map (or the fixed
// SMPTE rate).
class TickClock {
 public:
  TickClock(uint16_t division, std::vector<TempoChange> tempos)
      : division_(division) {
    // A stable sort, so that of several changes at one tick the last one read wins in the loop
    // below.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) {
                       return a.tick < b.tick;
                     });
    // The segment at tick 0 gives files without a tempo their default, and ensures that the search
    // in Time() finds a segment at or before any tick.
    segments_.push_back({0, kDefaultTempo, 0});
    for (const TempoChange& change : tempos) {
      // Time() works from the segments added so far, so the start of each new segment is measured
      // with the tempo before it. This needs the changes in rising tick order.
      const int64_t time = Time(change.tick);
      if (change.tick == segments_.back().tick)
        segments_.back().tempo = change.tempo;
      else
        segments_.push_back({change.tick, change.tempo, time});
    }
  }

  // Saturates at kMaxDuration + 1 so callers can refuse the file.
  int64_t Time(uint64_t tick) const {
    // The products below can exceed 64 bits, so the limit is applied before narrowing.
    __int128 units;
    if (division_ & 0x8000) {
      // SMPTE: frames per second (29 meaning 29.97) times ticks per frame.
      const int fps = -static_cast<int8_t>(division_ >> 8);
      const int per_frame = division_ & 0xFF;
      const __int128 numerator = __int128{tick} * kMidiFileUnitsPerSecond;
      units = fps == 29 ? numerator * 1001 / (30000 * per_frame)
                        : numerator / (fps * per_frame);
    } else {
      auto it = std::upper_bound(
          segments_.begin(), segments_.end(), tick,
          [](uint64_t t, const Segment& s) { return t < s.tick; });
      const Segment& segment = *(it - 1);
      // At tempo 500000 and division 96, 96 ticks after the segment's start add 96 * 500000 * 10 /
      // 96 = 5000000 units, or 500 ms.
      units = segment.time + __int128{tick - segment.tick} * segment.tempo *
                                 kUnitsPerMicrosecond / division_;
    }
    return units > kMaxDuration ? kMaxDuration + 1
                                : static_cast<int64_t>(units);
  }

 private:
  struct Segment {
    uint64_t tick;
    uint32_t tempo;
    int64_t time;
  };

  const uint16_t division_;
  std::vector<Segment> segments_;
};

// The "data" chunk of a RIFF RMID file, else the bytes as they are.
bool UnwrapRmid(const uint8_t** data, size_t* size) {
  if (*size < 12 || memcmp(*data, "RIFF", 4) != 0 ||
      memcmp(*data + 8, "RMID", 4) != 0)
    return true;
  size_t pos = 12;
  // pos never exceeds the size at this test, so the subtraction cannot wrap.
  while (*size - pos >= 8) {
    const uint8_t* chunk = *data + pos;
    const uint32_t length = LittleEndian32(chunk + 4);
    if (length > *size - pos - 8)
      return false;
    if (memcmp(chunk, "data", 4) == 0) {
      *data = chunk + 8;
      *size = length;
      return true;
    }
    // RIFF chunks are padded to an even length and the pad byte is not counted in the length: a
    // 5-byte chunk takes 8 + 5 + 1 bytes.
    pos += 8 + static_cast<size_t>(length) + (length & 1);
    if (pos > *size)
      return false;
  }
  return false;
}

}  // namespace

std::unique_ptr<MidiFile> MidiFile::Parse(const uint8_t* data, size_t size) {
  if (!data || !UnwrapRmid(&data, &size))
    return nullptr;
  // Fourteen bytes are the 8-byte chunk header and the three 16-bit fields read below.
  if (size < 14 || memcmp(data, "MThd", 4) != 0)
    return nullptr;
  const uint32_t header_length = BigEndian32(data + 4);
  if (header_length < 6 || header_length > size - 8)
    return nullptr;
  const uint16_t format = BigEndian16(data + 8);
  const uint16_t tracks = BigEndian16(data + 10);
  const uint16_t division = BigEndian16(data + 12);
  if (format > 2 || tracks == 0 || (division & 0x7FFF) == 0)
    return nullptr;
  // Zero ticks per frame would be a division by zero in TickClock::Time.
  if ((division & 0x8000) && (division & 0xFF) == 0)
    return nullptr;

  std::unique_ptr<MidiFile> file(new MidiFile());
  std::vector<TickEvent> events;
  std::vector<TempoChange> tempos;
  uint64_t start_tick = 0;
  uint64_t last_tick = 0;
  // The stated length is used, so a header with more than the six known bytes is stepped over
  // whole.
  size_t pos = 8 + header_length;
  // Only "MTrk" chunks count towards the total. Each pass moves pos on by at least 8 bytes, so the
  // loop ends even when no track turns up.
  for (int found = 0; found < tracks;) {
    if (size - pos < 8)
      return nullptr;  // Fewer tracks than announced: cut short.
    const uint8_t* chunk = data + pos;
    const uint32_t length = BigEndian32(chunk + 4);
    if (length > size - pos - 8)
      return nullptr;
    pos += 8 + static_cast<size_t>(length);
    if (memcmp(chunk, "MTrk", 4) != 0)
      continue;  // Chunks of unknown kinds are skipped.
    uint64_t end_tick = 0;
    if (!ParseTrack(Reader(chunk + 8, length), start_tick, &events, &tempos,
                    &file->sysex_data_, &end_tick))
      return nullptr;
    last_tick = std::max(last_tick, end_tick);
    // Format 2 tracks are separate sequences, played in turn.
    if (format == 2)
      start_tick = end_tick;
    ++found;
  }

  // Tracks were appended one after another; a stable sort keeps earlier tracks, and earlier events
  // within a track, first at equal ticks.
  std::stable_sort(
      events.begin(), events.end(),
      [](const TickEvent& a, const TickEvent& b) { return a.tick < b.tick; });
  const TickClock clock(division, std::move(tempos));
  file->duration_ = clock.Time(last_tick);
  // No event lies after last_tick, so this one test covers the event times below as well.
  if (file->duration_ > kMaxDuration)
    return nullptr;
  file->events_.reserve(events.size());
  for (TickEvent& timed : events) {
    timed.event.time = clock.Time(timed.tick);
    file->events_.push_back(timed.event);
  }
  return file;
}

}  // namespace dshow
}  // namespace platform
