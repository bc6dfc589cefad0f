/*
 * Queries real files made at test time and compares the answers with the parameters they were made
 * from. Each query opens a stream of its own, and the figures start at -1, so a value nobody wrote
 * stands out. Codec names gather in a sink that belongs to the fixture, which gives each test an
 * empty list to begin with.
 */
#include "kestrel/engine/decoding/instant_media_info.h"

#include <stdlib.h>

#include <string>

#include "gtest/gtest.h"
#include "kestrel/engine/modules/engine_test_util.h"
#include "kestrel/engine/player/playback_fixtures_test_util.h"
#include "kestrel/file_stream.h"
#include "platform/dshow/dshow.h"
#include "support/temp_folder.h"

namespace {

using playback_test::MakeFile;
using playback_test::MakeMp3File;
using playback_test::MakeWaveFile;

// Lives inside the fixture, so the reference counts are constants and Release deletes nothing.
class NameSink : public IInstantMediaInfoSink {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override {
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  void STDMETHODCALLTYPE Reserved() override {}
  void STDMETHODCALLTYPE SetCodecName(const wchar_t* codec) override {
    // Builds a string of its own, since the pointer need not outlive the call.
    names.push_back(codec);
  }
  std::vector<std::wstring> names;
};

struct Info {
  bool found = false;
  int64_t duration = -1;
  INT bitrate = -1, tracks = -1, rate = -1, channels = -1, bits = -1;
  INT offset = -1, length = -1;
};

class InstantMediaInfoTest : public ::testing::Test {
 protected:
  Info Query(const std::string& path, IInstantMediaInfoSink* sink) {
    Info info;
    FileStream* stream = new FileStream(test_support::Wide(path));
    // Holds the stream for the length of the query; the Release below gives this reference back.
    stream->AddRef();
    info.found = GetInstantMediaInfoFromSource(
        stream, &info.duration, &info.bitrate, sink, &info.tracks, &info.rate,
        &info.channels, &info.bits, &info.offset, &info.length);
    stream->Release();
    return info;
  }

  ScopedLibraryActivation activation_;
  NameSink sink_;
};

TEST_F(InstantMediaInfoTest, Mp3FormatDurationAndBitrate) {
  const std::string path = MakeMp3File("info.mp3", 44100, 2, 3000, 128);
  if (path.empty())
    GTEST_SKIP() << "lame is not installed";
  Info info = Query(path, &sink_);
  ASSERT_TRUE(info.found);
  EXPECT_EQ(std::vector<std::wstring>{L"mp3"}, sink_.names);
  EXPECT_NEAR(30000000, info.duration, 500000);  // 3 s within 50 ms
  // The tolerance is 2 percent, or 2,560 bits per second.
  EXPECT_NEAR(128000, info.bitrate, 128000 / 50);
  EXPECT_EQ(1, info.tracks);
  EXPECT_EQ(44100, info.rate);
  EXPECT_EQ(2, info.channels);
  EXPECT_GT(info.length, 0);
}

TEST_F(InstantMediaInfoTest, WaveFormatDurationAndBitrate) {
  Info info = Query(MakeWaveFile("info.wav", 22050, 1, 2000), &sink_);
  ASSERT_TRUE(info.found);
  EXPECT_EQ(std::vector<std::wstring>{L"wav"}, sink_.names);
  EXPECT_EQ(20000000, info.duration);
  // 22,050 samples of 16 bits on one channel make 352,800 bits per second.
  EXPECT_EQ(22050 * 16, info.bitrate);
  EXPECT_EQ(1, info.tracks);
  EXPECT_EQ(22050, info.rate);
  EXPECT_EQ(1, info.channels);
  EXPECT_EQ(16, info.bits);
  // The WAVE walk delivers zeros for offset and length, which differ from the -1 of an out value
  // left unwritten.
  EXPECT_EQ(0, info.offset);
  EXPECT_EQ(0, info.length);
}

// A format the core does not read itself is answered by the codec module
// built beside it.
TEST_F(InstantMediaInfoTest, FlacIsAnsweredByTheCodecModule) {
  test_support::TempFolder folder;
  const std::string wave = MakeWaveFile("flac-source.wav", 48000, 2, 2000);
  const std::string flac = folder.Path("info.flac");
  ASSERT_EQ(
      0, system(("flac --silent -f -o '" + flac + "' '" + wave + "'").c_str()))
      << "flac is needed";
  Info info = Query(flac, &sink_);
  ASSERT_TRUE(info.found);
  EXPECT_EQ(std::vector<std::wstring>{L"flac"}, sink_.names);
  EXPECT_EQ(20000000, info.duration);
  EXPECT_EQ(1, info.tracks);
  EXPECT_EQ(48000, info.rate);
  EXPECT_EQ(2, info.channels);
  EXPECT_EQ(16, info.bits);
  // A FLAC stream opens with its marker and metadata, so the audio cannot start at 0.
  EXPECT_GT(info.offset, 0);
}

TEST_F(InstantMediaInfoTest, NullSinkStillFillsTheOuts) {
  Info info = Query(MakeWaveFile("nosink.wav", 8000, 2, 500), nullptr);
  ASSERT_TRUE(info.found);
  // Half a second in units of 100 nanoseconds.
  EXPECT_EQ(5000000, info.duration);
}

TEST_F(InstantMediaInfoTest, UnrecognisedMediumCallsNoSink) {
  std::vector<uint8_t> noise(20000);
  // A fixed formula gives the same bytes on each run, so the outcome does not vary.
  for (size_t i = 0; i < noise.size(); ++i)
    noise[i] = static_cast<uint8_t>((i * 7919) >> 3);
  // A WAVE header whose chunks run past the end of the file.
  std::vector<uint8_t> cut = {'R', 'I', 'F', 'F', 0,   0,   0, 0, 'W', 'A',
                              'V', 'E', 'f', 'm', 't', ' ', 4, 0, 0,   0};
  // The cut file ends right after a "fmt " header of size 4, which is below the 16 bytes the WAVE
  // walk needs.
  for (const std::string& path :
       {MakeFile("noise.bin", noise), MakeFile("cut.wav", cut)}) {
    Info info = Query(path, &sink_);
    EXPECT_FALSE(info.found) << path;
  }
  // The sink is called only after a success, so both failures leave the list empty.
  EXPECT_TRUE(sink_.names.empty());
  EXPECT_FALSE(GetInstantMediaInfoFromSource(nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr));
}

TEST_F(InstantMediaInfoTest, CodecNames) {
  GUID unknown = MEDIASUBTYPE_PCM;
  // Still in the base family, but the table has no row for this code.
  unknown.Data1 = 0x1234;
  EXPECT_EQ(L"", CodecNameForSubtype(unknown));
  // Float is format tag 3, which shares its name with PCM.
  EXPECT_EQ(L"wav", CodecNameForSubtype(MEDIASUBTYPE_IEEE_FLOAT));
  EXPECT_EQ(L"mp3", CodecNameForSubtype(MEDIASUBTYPE_MP3));
  GUID cook = MEDIASUBTYPE_PCM;
  // First character lowest, as in the table's own codes: 0x4B4F4F43.
  cook.Data1 = 'C' | 'O' << 8 | 'O' << 16 | 'K' << 24;
  EXPECT_EQ(L"rm", CodecNameForSubtype(cook));
}

}  // namespace
