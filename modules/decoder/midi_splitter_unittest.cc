// The MIDI row: which files it takes, and that the renderer behind it reads
// the file itself through it.

#include "modules/decoder/midi_splitter.h"

#include <memory>
#include <vector>

#include "dshow_filters/test_filters.h"
#include "gtest/gtest.h"
#include "modules/decoder/codec_files_test_util.h"
#include "modules/decoder/format_rows.h"
#include "modules/decoder/source_stream_source.h"

namespace codec_module {
namespace {

using Bytes = std::vector<uint8_t>;

// A format-0 file of one track holding one note, with |division|.
Bytes Smf(uint16_t format = 0, uint16_t tracks = 1, uint16_t division = 480) {
  const Bytes track = {0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80,
                       0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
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
  AppendChunk(&body, "LIST", {'I', 'N', 'F', 'O', 'x'});
  AppendChunk(&body, "data", smf);
  Bytes file;
  AppendChunk(&file, "RIFF", body);
  return file;
}

bool IsMidi(const Bytes& bytes) {
  codec_test::MemoryStream* stream = new codec_test::MemoryStream(bytes);
  SourceStreamSource source(stream);
  stream->Release();
  return IsMidiFile(&source);
}

TEST(MidiSplitterTest, TakesStandardMidiFilesBareOrWrapped) {
  Bytes cut = Smf();
  cut.resize(12);
  Bytes wave_riff = Rmid(Smf());
  wave_riff[8] = 'W';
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

TEST(MidiSplitterTest, HandsTheFileOnAsAMidiStream) {
  size_t count = 0;
  const SplitterRow* rows = SplitterRows(&count);
  const SplitterRow* row = nullptr;
  for (size_t i = 0; i < count; ++i) {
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
    dshow_test::TestGraph graph;
    ASSERT_EQ(S_OK, graph.Add(source, L"Source"));
    ASSERT_EQ(S_OK, graph.Add(splitter, L"Splitter"));
    ASSERT_EQ(S_OK, graph.Connect(source->Output(),
                                  dshow_test::FindPin(splitter, PINDIR_INPUT)));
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
