// Vorbis in Matroska played through the core's chain: source filter ->
// Matroska splitter -> Vorbis decoder -> recording renderer, against what
// libvorbis alone makes of the Ogg file the Matroska file was muxed from.

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/media/matroska_container.h"
#include "kestrel/media/matroska_fixtures_test_util.h"
#include "kestrel/media/matroska_splitter.h"
#include "kestrel/media/media_source.h"
#include "kestrel/media/splitter_chain_test_util.h"
#include "kestrel/media/vorbis_decode_filter.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using Event = dshow_test::RecordingRenderer::Event;

IBaseFilter* MakeVorbisDecoder() {
  HRESULT hr = S_OK;
  IUnknown* object = CreateVorbisDecodeFilter(nullptr, &hr);
  IBaseFilter* filter = nullptr;
  object->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter));
  return filter;
}

std::wstring WidePath(const std::string& path) {
  return std::wstring(path.begin(), path.end());
}

std::vector<int16_t> AsSamples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// The largest difference over the samples both have.
int WorstDifference(const std::vector<int16_t>& a,
                    const std::vector<int16_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

// The events after the last new segment.
std::vector<Event> LastSegment(const std::vector<Event>& events) {
  size_t from = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind == Event::kNewSegment)
      from = i + 1;
  }
  return std::vector<Event>(events.begin() + from, events.end());
}

TEST(MatroskaPlaybackTest, VorbisDecodesAsLibvorbisAlone) {
  const std::string mkv = MkvFixturePath(MkvKind::kStereo);
  if (mkv.empty())
    GTEST_SKIP() << "sox, oggenc and mkvmerge are needed for the fixtures";
  const VorbisPcm reference = DecodeOggAlone(OggFixturePath(MkvKind::kStereo));
  ASSERT_EQ(2, reference.channels);

  SplitterChain chain(WidePath(mkv), &CreateMatroskaSplitter,
                      &MakeVorbisDecoder);
  ASSERT_EQ(S_OK, chain.Connect());
  const std::vector<int16_t> got = AsSamples(chain.PlayToEnd());
  // The file's last packet is played whole; the Ogg file's granule cuts
  // it at the true end, so the chain may give up to one block more.
  ASSERT_GE(got.size(), reference.samples.size());
  EXPECT_LE(got.size(), reference.samples.size() + 2 * 2048);
  EXPECT_LE(WorstDifference(got, reference.samples), 1);

  // Output samples follow each other without gaps or overlaps, whatever
  // lacing the file used, from about the start of the first block.
  int64_t expected_start = -1;
  for (const Event& event : LastSegment(chain.recorder()->Events())) {
    if (event.kind != Event::kSample)
      continue;
    if (expected_start < 0)
      EXPECT_NEAR(0, event.start, 250000);
    else
      EXPECT_NEAR(expected_start, event.start, 1);
    expected_start = event.start + static_cast<int64_t>(event.bytes.size()) /
                                       4 * 10000000 / 44100;
  }

  LONGLONG duration = 0;
  EXPECT_EQ(S_OK, chain.Seeking()->GetDuration(&duration));
  EXPECT_NEAR(60000000, duration, 200000);
}

TEST(MatroskaPlaybackTest, SixChannelsComeOutInWaveOrder) {
  const std::string mkv = MkvFixturePath(MkvKind::kSixChannel);
  if (mkv.empty())
    GTEST_SKIP() << "sox, oggenc and mkvmerge are needed for the fixtures";
  const VorbisPcm reference =
      DecodeOggAlone(OggFixturePath(MkvKind::kSixChannel));
  ASSERT_EQ(6, reference.channels);
  SplitterChain chain(WidePath(mkv), &CreateMatroskaSplitter,
                      &MakeVorbisDecoder);
  ASSERT_EQ(S_OK, chain.Connect());
  // Offered as WAVEFORMATEXTENSIBLE with the 5.1 mask.
  AM_MEDIA_TYPE type = {};
  ASSERT_EQ(S_OK, chain.recorder()->InputPin()->ConnectionMediaType(&type));
  ASSERT_GE(type.cbFormat, sizeof(WAVEFORMATEXTENSIBLE));
  const auto* wide =
      reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(type.pbFormat);
  EXPECT_EQ(WAVE_FORMAT_EXTENSIBLE, wide->Format.wFormatTag);
  EXPECT_EQ(0x3Fu, wide->dwChannelMask);
  FreeMediaType(type);

  const std::vector<int16_t> got = AsSamples(chain.PlayToEnd());
  ASSERT_GE(got.size(), reference.samples.size());
  // Vorbis FL FC FR RL RR LFE is WAVE FL FR FC LFE RL RR.
  const int kFromVorbis[6] = {0, 2, 1, 5, 3, 4};
  int worst = 0;
  for (size_t frame = 0; frame < reference.samples.size() / 6; ++frame) {
    for (int c = 0; c < 6; ++c) {
      worst = std::max(worst,
                       std::abs(got[frame * 6 + c] -
                                reference.samples[frame * 6 + kFromVorbis[c]]));
    }
  }
  EXPECT_LE(worst, 1);
}

// The container over a file, read through the source filter's reader.
class OpenedFile {
 public:
  explicit OpenedFile(const std::string& path) {
    CreateMediaSourceForPath(WidePath(path).c_str(), &source_);
    if (!source_)
      return;
    IEnumPins* pins = nullptr;
    source_->EnumPins(&pins);
    IPin* pin = nullptr;
    pins->Next(1, &pin, nullptr);
    pins->Release();
    pin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader_));
    pin->Release();
    container_ = std::make_unique<MatroskaContainer>(nullptr, reader_);
  }
  ~OpenedFile() {
    container_.reset();
    if (reader_)
      reader_->Release();
    if (source_)
      source_->Release();
  }
  MatroskaContainer* container() { return container_.get(); }

 private:
  IBaseFilter* source_ = nullptr;
  IAsyncReader* reader_ = nullptr;
  std::unique_ptr<MatroskaContainer> container_;
};

TEST(MatroskaContainerTest, SeekLandsOnTheBlockOfItsTarget) {
  const std::string mkv = MkvFixturePath(MkvKind::kStereo);
  if (mkv.empty())
    GTEST_SKIP() << "sox, oggenc and mkvmerge are needed for the fixtures";
  OpenedFile file(mkv);
  MatroskaContainer* container = file.container();
  ASSERT_TRUE(container->Open());
  std::vector<TrackRef> tracks;
  ASSERT_TRUE(container->GetTracks(&tracks));
  ASSERT_EQ(1u, tracks.size());
  // The cues lie after the clusters, as muxers write them.
  ASSERT_TRUE(container->PrepareStreaming());
  const auto& cues = container->cue_table();
  ASSERT_GT(cues.size(), 3u);
  EXPECT_TRUE(std::is_sorted(
      cues.begin(), cues.end(),
      [](const auto& a, const auto& b) { return a.time < b.time; }));

  // Every block's start, read from the start.
  container->set_start_buffer_span(0);
  ASSERT_TRUE(container->Seek(0));
  std::vector<int64_t> starts;
  for (int i = 0; i < 100000; ++i) {
    PacketList packets;
    if (!container->NextPacket(&packets) || packets.empty())
      break;
    if (packets.front()->third_flag() &&
        (starts.empty() || starts.back() != packets.front()->start())) {
      starts.push_back(packets.front()->start());
    }
  }
  ASSERT_GT(starts.size(), 10u);

  // On a cue point, between blocks, and in the last cue's cluster: the
  // first packet is the block holding the target.
  for (int64_t target : {cues[2].time, cues[1].time + 1234567,
                         cues.back().time + 500000, int64_t{0}}) {
    SCOPED_TRACE(target);
    ASSERT_TRUE(container->Seek(target));
    PacketList packets;
    ASSERT_TRUE(container->NextPacket(&packets));
    ASSERT_FALSE(packets.empty());
    auto holding = std::upper_bound(starts.begin(), starts.end(), target) - 1;
    EXPECT_EQ(*holding, packets.front()->start());
  }
}

TEST(MatroskaPlaybackTest, TwoTracksGetAPinEachAndEitherPlays) {
  const std::string mkv = MkvFixturePath(MkvKind::kTwoTracks);
  if (mkv.empty())
    GTEST_SKIP() << "sox, oggenc and mkvmerge are needed for the fixtures";
  for (int track : {1, 2}) {
    SCOPED_TRACE(track);
    const VorbisPcm reference =
        DecodeOggAlone(OggFixturePath(MkvKind::kTwoTracks, track));
    SplitterChain chain(WidePath(mkv), &CreateMatroskaSplitter,
                        &MakeVorbisDecoder);
    ASSERT_EQ(S_OK, chain.Connect(track - 1));
    EXPECT_EQ(2u, OutputPins(chain.splitter()).size());
    const std::vector<int16_t> got = AsSamples(chain.PlayToEnd());
    ASSERT_GE(got.size(), reference.samples.size());
    EXPECT_LE(WorstDifference(got, reference.samples), 1);
  }
}

// Muxers often flag no track default: the first audio track plays alone.
TEST(MatroskaPlaybackTest, NoTrackFlaggedDefaultPlaysTheFirstAudioTrack) {
  const std::string mkv = MkvFixturePath(MkvKind::kTwoUnflaggedTracks);
  if (mkv.empty())
    GTEST_SKIP() << "sox, oggenc and mkvmerge are needed for the fixtures";
  const VorbisPcm reference =
      DecodeOggAlone(OggFixturePath(MkvKind::kTwoUnflaggedTracks, 1));
  SplitterChain chain(WidePath(mkv), &CreateMatroskaSplitter,
                      &MakeVorbisDecoder);
  ASSERT_EQ(S_OK, chain.Connect());
  EXPECT_EQ(1u, OutputPins(chain.splitter()).size());
  const std::vector<int16_t> got = AsSamples(chain.PlayToEnd());
  ASSERT_GE(got.size(), reference.samples.size());
  EXPECT_LE(WorstDifference(got, reference.samples), 1);
}

TEST(MatroskaPlaybackTest, BrokenFilesEndCleanlyAndFast) {
  const std::string mkv = MkvFixturePath(MkvKind::kStereo);
  if (mkv.empty())
    GTEST_SKIP() << "sox, oggenc and mkvmerge are needed for the fixtures";
  const std::vector<uint8_t> good = test_support::ReadFileBytes(mkv);
  ASSERT_GT(good.size(), 20000u);
  // Where the second cluster starts: its ID, past the first one.
  const uint8_t kCluster[4] = {0x1F, 0x43, 0xB6, 0x75};
  auto first = std::search(good.begin(), good.end(), kCluster, kCluster + 4);
  auto second = std::search(first + 4, good.end(), kCluster, kCluster + 4);
  ASSERT_NE(good.end(), second);
  const size_t second_at = second - good.begin();

  std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
  std::vector<uint8_t> garbage_cluster = good;
  srand(5);
  for (size_t i = second_at + 12; i < second_at + 3000; ++i)
    garbage_cluster[i] = static_cast<uint8_t>(rand());
  std::vector<uint8_t> lying_cluster_size = good;
  // An 8-byte size field of all but the unknown-size value: far past the
  // end of the file.
  const uint8_t kHuge[8] = {0x01, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0xF0};
  memcpy(&lying_cluster_size[second_at + 4], kHuge, 8);
  std::vector<uint8_t> no_head = good;
  memset(no_head.data(), 0, 64);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool connects;
  } cases[] = {
      {"truncated", truncated, true},
      {"garbage cluster", garbage_cluster, true},
      {"cluster size beyond the file", lying_cluster_size, true},
      {"no EBML head", no_head, false},
  };
  test_support::TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Path(std::string(c.name) + ".mkv");
    ASSERT_TRUE(test_support::WriteFileBytes(path, c.bytes));
    const auto begin = std::chrono::steady_clock::now();
    SplitterChain chain(WidePath(path), &CreateMatroskaSplitter,
                        &MakeVorbisDecoder);
    const HRESULT hr = chain.Connect();
    EXPECT_EQ(c.connects, SUCCEEDED(hr)) << std::hex << hr;
    if (SUCCEEDED(hr)) {
      ASSERT_TRUE(SUCCEEDED(chain.graph().Run()));
      EXPECT_TRUE(chain.graph().WaitForCompletion(30000));
      EXPECT_EQ(1, chain.recorder()->Count(Event::kEndOfStream));
    }
    // Only a file that held playback up comes near this on a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - begin,
              std::chrono::seconds(30));
  }
}

}  // namespace
