// The MIDI row: which files it takes, and that the renderer behind it reads
// the file itself through it.

#include "modules/decoder/midi_splitter.h"

#include <memory>
#include <vector>

#include "dshow_filters/test_filters.h"
#include "gtest/gtest.h"
#include "modules/decoder/codec_files_test_util.h"
#include "modules/decoder/format_rows.h"
#include "modules/decoder/midi_length.h"
#include "modules/decoder/source_stream_source.h"

namespace codec_module {
namespace {

using Bytes = std::vector<uint8_t>;

// A format-0 file of one track holding one note, with |division|.
Bytes Smf(uint16_t format = 0, uint16_t tracks = 1, uint16_t division = 480) {
  // Thirteen bytes: note on at delta 0, note off after 0x83 0x60 = 3 * 128 + 96 = 480 ticks, then
  // the end-of-track mark.
  const Bytes track = {0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80,
                       0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  // Header fields are big-endian, high byte first. |tracks| only fills the header: one track chunk
  // follows whatever it says.
  for (uint16_t value : {format, tracks, division}) {
    file.push_back(static_cast<uint8_t>(value >> 8));
    file.push_back(static_cast<uint8_t>(value));
  }
  Bytes chunk = {'M', 'T', 'r', 'k',
                 0,   0,   0,   static_cast<uint8_t>(track.size())};
  file.insert(file.end(), chunk.begin(), chunk.end());
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

// RIFF sizes are little-endian and leave out the pad byte that brings an odd body to an even
// length.
void AppendChunk(Bytes* file, const char* id, const Bytes& body) {
  file->insert(file->end(), id, id + 4);
  const uint32_t size = static_cast<uint32_t>(body.size());
  for (int i = 0; i < 4; ++i)
    file->push_back(static_cast<uint8_t>(size >> (8 * i)));
  file->insert(file->end(), body.begin(), body.end());
  if (body.size() & 1)
    file->push_back(0);
}

// A RIFF RMID file holding |smf|, after a chunk of another kind.
Bytes Rmid(const Bytes& smf) {
  Bytes body = {'R', 'M', 'I', 'D'};
  // The five-byte body forces a pad byte, so the MIDI header lies at 12 + 8 + 6 + 8 = 34 and is
  // found only if the padding is skipped.
  AppendChunk(&body, "LIST", {'I', 'N', 'F', 'O', 'x'});
  AppendChunk(&body, "data", smf);
  Bytes file;
  AppendChunk(&file, "RIFF", body);
  return file;
}

// A file of |format| and |division| holding |tracks| (event bytes each).
Bytes SmfOf(uint16_t format,
            uint16_t division,
            const std::vector<Bytes>& tracks) {
  Bytes file = Smf(format, static_cast<uint16_t>(tracks.size()), division);
  // Keeps the 8-byte chunk header and its 6 bytes of fields, dropping the track Smf added.
  file.resize(14);
  for (const Bytes& track : tracks) {
    const uint32_t size = static_cast<uint32_t>(track.size());
    Bytes chunk = {'M', 'T', 'r', 'k'};
    for (int shift : {24, 16, 8, 0})
      chunk.push_back(static_cast<uint8_t>(size >> shift));
    file.insert(file.end(), chunk.begin(), chunk.end());
    file.insert(file.end(), track.begin(), track.end());
  }
  return file;
}

bool IsMidi(const Bytes& bytes) {
  codec_test::MemoryStream* stream = new codec_test::MemoryStream(bytes);
  SourceStreamSource source(stream);
  // The source holds its own reference, so the stream lives until |source| goes.
  stream->Release();
  return IsMidiFile(&source);
}

TEST(MidiSplitterTest, TakesStandardMidiFilesBareOrWrapped) {
  Bytes cut = Smf();
  // The header chunk takes 14 bytes, so 12 leave out the division.
  cut.resize(12);
  Bytes wave_riff = Rmid(Smf());
  // Byte 8 is the first letter of the form type, after the RIFF id and size.
  wave_riff[8] = 'W';
  // The several-tracks file claims three tracks but holds one chunk and is still taken: only the
  // header is judged here. In 0xE728 the high byte is -25, for 25 frames a second, and the low
  // byte is 40 ticks a frame; 0xE700 has none.
  struct Case {
    const char* name;
    Bytes bytes;
    bool midi;
  } cases[] = {
      {"a standard MIDI file", Smf(), true},
      {"several tracks", Smf(1, 3), true},
      {"SMPTE timing", Smf(0, 1, 0xE728), true},
      {"in a RIFF RMID file", Rmid(Smf()), true},
      {"a header cut short", cut, false},
      {"format 3", Smf(3), false},
      {"no tracks", Smf(0, 0), false},
      {"no ticks", Smf(0, 1, 0), false},
      {"SMPTE timing without ticks", Smf(0, 1, 0xE700), false},
      {"a RIFF file of another kind", wave_riff, false},
      {"an RMID file without MIDI data", Rmid({'x', 'y'}), false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.midi, IsMidi(c.bytes));
  }
}

TEST(MidiSplitterTest, LengthsFollowTheTempoMap) {
  // Events: a note of one beat (480 ticks) with running status, a tempo of
  // a second a beat (0x0F4240 microseconds), the end of a track.
  const Bytes note = {0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x3C, 0x00};
  const Bytes slow = {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40};
  const Bytes end = {0x00, 0xFF, 0x2F, 0x00};
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
      all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  // Half a beat in, a tempo of a quarter second a beat.
  const Bytes quicker = {0x81, 0x70, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90};
  // An end-of-track mark two beats after the last note.
  const Bytes late_end = {0x87, 0x40, 0xFF, 0x2F, 0x00};
  Bytes cut = SmfOf(0, 480, {join({note, end})});
  // Takes two bytes off the end mark while the track header still claims all twelve, so the track
  // runs past the file.
  cut.resize(cut.size() - 2);
  // That is half a second a beat, or 5000000 units of 100 ns.
  const int64_t beat = 5000000;  // At the default 120 beats a minute.
  // In the tempo-track case the first 240 ticks take 2500000 at the default tempo and the other
  // 720, at 250000 microseconds a beat, take 1.5 * 2500000 = 3750000: 6250000 in all. In format 2
  // the second track starts again at the default tempo, so the sum is 10000000 + 5000000. With
  // SMPTE timing 25 * 40 = 1000 ticks make a second, so 480 ticks take 4800000.
  struct Case {
    const char* name;
    Bytes bytes;
    bool read;
    int64_t length;
  } cases[] = {
      {"one beat", SmfOf(0, 480, {join({note, end})}), true, beat},
      {"no end-of-track mark", SmfOf(0, 480, {note}), true, beat},
      {"a late end-of-track mark", SmfOf(0, 480, {join({note, late_end})}),
       true, 3 * beat},
      {"a slower tempo first", SmfOf(0, 480, {join({slow, note, end})}), true,
       10000000},
      {"a tempo track beside a longer one",
       SmfOf(1, 480, {join({quicker, end}), join({note, note, end})}), true,
       beat / 2 + 3 * 2500000 / 2},
      {"format 2 tracks one after another",
       SmfOf(2, 480, {join({slow, note, end}), join({note, end})}), true,
       10000000 + beat},
      {"SMPTE: 25 frames of 40 ticks a second", SmfOf(0, 0xE728, {note}), true,
       4800000},
      {"in a RIFF RMID file", Rmid(SmfOf(0, 480, {note})), true, beat},
      {"a track cut short", cut, false, 0},
      {"running status with nothing to run",
       SmfOf(0, 480, {{0x00, 0x3C, 0x64}}), false, 0},
      {"a five-byte delta time",
       SmfOf(0, 480, {{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x3C, 0x64}}), false,
       0},
      {"a meta event longer than its track",
       SmfOf(0, 480, {{0x00, 0xFF, 0x01, 0x20, 'a'}}), false, 0},
      {"no track", SmfOf(0, 480, {}), false, 0},
  };
  // Of the files that fail, one spends five bytes on a delta time where the format allows four,
  // and one claims 0x20 = 32 bytes of meta text but holds one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    codec_test::MemoryStream* stream = new codec_test::MemoryStream(c.bytes);
    SourceStreamSource source(stream);
    stream->Release();
    int64_t length = -1;
    ASSERT_EQ(c.read, MidiLength(&source, &length));
    // A failed read promises nothing about |length|, so it is checked only after success.
    if (c.read) {
      EXPECT_EQ(c.length, length);
    }
  }
}

TEST(MidiSplitterTest, HandsTheFileOnAsAMidiStream) {
  size_t count = 0;
  const SplitterRow* rows = SplitterRows(&count);
  const SplitterRow* row = nullptr;
  for (size_t i = 0; i < count; ++i) {
    // The row supplies the class id and name that Create gives the filter.
    if (rows[i].kind == SplitterKind::kMidi)
      row = &rows[i];
  }
  ASSERT_TRUE(row);
  const Bytes file = Rmid(Smf());
  codec_test::MemoryStream* stream = new codec_test::MemoryStream(file);
  codec_test::MemorySource* source = codec_test::MemorySource::Create(stream);
  stream->Release();
  IBaseFilter* splitter = nullptr;
  ASSERT_EQ(S_OK, MidiSplitter::Create(row, nullptr, IID_IBaseFilter,
                                       reinterpret_cast<void**>(&splitter)));
  {
    // Scoped so the graph is gone before the last references to the filters are released below.
    dshow_test::TestGraph graph;
    ASSERT_EQ(S_OK, graph.Add(source, L"Source"));
    ASSERT_EQ(S_OK, graph.Add(splitter, L"Splitter"));
    ASSERT_EQ(S_OK, graph.Connect(source->Output(),
                                  dshow_test::FindPin(splitter, PINDIR_INPUT)));
    // The output pin can be found only after the input is connected; until then the splitter lists
    // one pin.
    IPin* output = dshow_test::FindPin(splitter, PINDIR_OUTPUT);
    ASSERT_TRUE(output);
    IEnumMediaTypes* types = nullptr;
    ASSERT_EQ(S_OK, output->EnumMediaTypes(&types));
    AM_MEDIA_TYPE* type = nullptr;
    ASSERT_EQ(S_OK, types->Next(1, &type, nullptr));
    EXPECT_EQ(MEDIATYPE_Midi, type->majortype);
    DeleteMediaType(type);
    types->Release();
    IAsyncReader* reader = nullptr;
    ASSERT_EQ(S_OK, output->QueryInterface(IID_IAsyncReader,
                                           reinterpret_cast<void**>(&reader)));
    LONGLONG total = 0, available = 0;
    EXPECT_EQ(S_OK, reader->Length(&total, &available));
    // The total is that of the whole file, RIFF wrapper included: the splitter hands the reader on
    // without moving positions to the MIDI data.
    EXPECT_EQ(static_cast<LONGLONG>(file.size()), total);
    Bytes read(file.size());
    EXPECT_EQ(S_OK,
              reader->SyncRead(0, static_cast<LONG>(read.size()), read.data()));
    EXPECT_EQ(file, read);
    reader->Release();
  }
  splitter->Release();
  source->Release();
}

}  // namespace
}  // namespace codec_module
