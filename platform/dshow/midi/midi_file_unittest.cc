// Reading standard MIDI files: times through tempo changes, merged and
// sequential tracks, running status, system-exclusive data, the RMID
// wrapper, and the damaged files that must be refused.

#include "platform/dshow/midi/midi_file.h"

#include "gtest/gtest.h"
#include "platform/dshow/midi/midi_file_test_util.h"

namespace platform {
namespace dshow {
namespace {

using test::Bytes;
using test::RmidFile;
using test::SmfFile;

constexpr int64_t kMs = 10000;  // 100 ns units per millisecond

std::unique_ptr<MidiFile> Parse(const Bytes& bytes) {
  return MidiFile::Parse(bytes.data(), bytes.size());
}

TEST(MidiFileTest, MergesTracksThroughTheTempoMap) {
  // 96 ticks per quarter note; the tempo doubles at tick 96.
  const Bytes conductor = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  //
                           0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,  //
                           0x00, 0xFF, 0x2F, 0x00};
  const Bytes music = {0x00, 0xC0, 0x05,        // program 5
                       0x00, 0x90, 0x3C, 0x64,  // note on
                       0x60, 0x3C, 0x00,        // running status: off
                       0x60, 0xF0, 0x05, 0x7E,
                       0x7F, 0x09, 0x01, 0xF7,  // GM reset
                       0x30, 0xFF, 0x2F, 0x00};
  std::unique_ptr<MidiFile> file = Parse(SmfFile(1, 96, {conductor, music}));
  ASSERT_TRUE(file);
  // 96 ticks at 500000 microseconds per quarter note take 500 ms; the other 96 + 48 ticks at
  // 250000 take 375 ms. The tempo sits in the first track but must time the second one too.
  EXPECT_EQ(875 * kMs, file->duration());

  struct Expected {
    int64_t time;
    uint8_t status, data1, data2;
  };
  // The two events at time 0 must keep the file's order. The note-off stays as written, a 0x90
  // with velocity 0, because the parser does not rewrite it as 0x80.
  const Expected expected[] = {{0, 0xC0, 5, 0},
                               {0, 0x90, 0x3C, 0x64},
                               {500 * kMs, 0x90, 0x3C, 0},
                               {750 * kMs, 0xF0, 0, 0}};
  ASSERT_EQ(std::size(expected), file->events().size());
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const MidiEvent& event = file->events()[i];
    EXPECT_EQ(expected[i].time, event.time);
    EXPECT_EQ(expected[i].status, event.status);
    EXPECT_EQ(expected[i].data1, event.data1);
    EXPECT_EQ(expected[i].data2, event.data2);
  }
  const MidiEvent& sysex = file->events()[3];
  const Bytes payload(
      file->sysex_data().begin() + sysex.sysex_offset,
      file->sysex_data().begin() + sysex.sysex_offset + sysex.sysex_length);
  // The message had five bytes in the file; the closing 0xF7 is not kept.
  EXPECT_EQ((Bytes{0x7E, 0x7F, 0x09, 0x01}), payload);
}

TEST(MidiFileTest, DurationsOfSequencesWrappedAndSmpteTimed) {
  // There is no tempo event, so the default of 500000 applies and the 0x60 (96) ticks last 500 ms
  // at division 96.
  const Bytes note = {0x00, 0x90, 0x40, 0x50, 0x60, 0x80,
                      0x40, 0x00, 0x00, 0xFF, 0x2F, 0x00};  // 96 ticks
  // 25 frames per second, 40 ticks per frame: 1000 ticks per second.
  const Bytes smpte_note = {0x00, 0x90, 0x40, 0x50, 0x83,
                            0x74, 0x80, 0x40, 0x00};  // 500 ticks
  struct Case {
    const char* name;
    Bytes file;
    int64_t duration;
    int64_t last_event;
  };
  // Two 500 ms tracks last 1000 ms in format 2 but 500 ms in format 1. The SMPTE track has no
  // end-of-track mark, so its duration must come from its last event.
  const Case cases[] = {
      {"format 2 plays its tracks in turn", SmfFile(2, 96, {note, note}),
       1000 * kMs, 1000 * kMs},
      {"RMID wrapper", RmidFile(SmfFile(2, 96, {note, note})), 1000 * kMs,
       1000 * kMs},
      {"SMPTE division", SmfFile(0, 0xE728, {smpte_note}), 500 * kMs,
       500 * kMs},
      {"format 1 tracks start together", SmfFile(1, 96, {note, note}),
       500 * kMs, 500 * kMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<MidiFile> file = Parse(c.file);
    ASSERT_TRUE(file);
    EXPECT_EQ(c.duration, file->duration());
    ASSERT_FALSE(file->events().empty());
    // In these files the last note-off falls on the final tick, so it shares its time with the
    // duration.
    EXPECT_EQ(c.last_event, file->events().back().time);
  }
}

TEST(MidiFileTest, RefusesDamagedFiles) {
  // A well-formed track; several cases below spoil a file built around it in one place, so that a
  // refusal can be put down to that change.
  const Bytes good = {0x00, 0x90, 0x40, 0x50, 0x00, 0xFF, 0x2F, 0x00};
  Bytes cut_short = SmfFile(0, 96, {good});
  // The cut takes bytes from the track, whose stated length then reaches past the end of the data.
  cut_short.resize(cut_short.size() - 3);
  Bytes bad_magic = SmfFile(0, 96, {good});
  bad_magic[0] = 'X';
  Bytes missing_track = SmfFile(1, 96, {good});
  // Bytes 10 and 11 of the header hold the track count, high byte first.
  missing_track[11] = 2;  // announces two tracks, holds one
  Bytes rmid_without_data = RmidFile(SmfFile(0, 96, {good}));
  // Offset 12 follows "RIFF", the size and "RMID". Without a "data" chunk the walk reaches the end
  // of the wrapper and fails.
  rmid_without_data[12] = 'x';  // "data" becomes "xata"
  struct Case {
    const char* name;
    Bytes file;
  };
  // Each entry is meant for a different check. The WAVE bytes are 14 long, so they pass the size
  // test and fail on the missing "MThd"; the five-byte delta has the continuation bit set in its
  // fourth byte, where reading a quantity gives up.
  const Case cases[] = {
      {"empty", {}},
      {"not MIDI", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0}},
      {"bad magic", bad_magic},
      {"track past the end", cut_short},
      {"fewer tracks than announced", missing_track},
      {"no tracks", SmfFile(0, 96, {})},
      {"division 0", SmfFile(0, 0, {good})},
      {"format 3", SmfFile(3, 96, {good})},
      {"data byte without a status", SmfFile(0, 96, {{0x00, 0x40, 0x50}})},
      {"five-byte delta",
       SmfFile(0, 96, {{0x81, 0x81, 0x81, 0x81, 0x01, 0xC0, 0x01}})},
      {"note cut off", SmfFile(0, 96, {{0x00, 0x90, 0x40}})},
      {"meta longer than its track",
       SmfFile(0, 96, {{0x00, 0xFF, 0x01, 0x7F, 'a'}})},
      {"system real-time byte", SmfFile(0, 96, {{0x00, 0xF8}})},
      {"RMID without data", rmid_without_data},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Parse(c.file));
  }
  // A null pointer must be refused before the claimed 10 bytes are looked at.
  EXPECT_FALSE(MidiFile::Parse(nullptr, 10));
}

}  // namespace
}  // namespace dshow
}  // namespace platform
