// Which splitter row opens which file: each file of the module's formats in
// its own row only, the core's own formats and damaged bytes in none; and
// seeks after a read an abort cut short.

#include "modules/decoder/demuxer.h"

#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "modules/decoder/codec_files_test_util.h"
#include "modules/decoder/format_rows.h"
#include "modules/decoder/source_stream_source.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace codec_module {
namespace {

std::unique_ptr<ByteSource> SourceOver(std::vector<uint8_t> bytes) {
  codec_test::MemoryStream* stream =
      new codec_test::MemoryStream(std::move(bytes));
  std::unique_ptr<ByteSource> source(new SourceStreamSource(stream));
  stream->Release();
  return source;
}

// The rows whose demuxer opens |bytes|, by filter name.
std::vector<std::wstring> RowsOpening(const std::vector<uint8_t>& bytes) {
  std::vector<std::wstring> rows;
  size_t count = 0;
  const SplitterRow* all = SplitterRows(&count);
  for (size_t i = 0; i < count; ++i) {
    if (all[i].kind == SplitterKind::kDemuxer &&
        Demuxer::Open(SourceOver(bytes), all[i].formats, true)) {
      rows.push_back(all[i].filter_name);
    }
  }
  return rows;
}

class DemuxerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(codec_test::MakeSweep(wave_, 1.0)) << "sox is needed";
  }

  std::vector<uint8_t> Make(const std::string& name) {
    const std::string path = folder_.Path("sweep." + name);
    EXPECT_TRUE(codec_test::MakeFile(name, wave_, path)) << name;
    return test_support::ReadFileBytes(path);
  }

  test_support::TempFolder folder_;
  const std::string wave_ = folder_.Path("source.wav");
};

TEST_F(DemuxerTest, EachFileOpensInItsOwnRowOnly) {
  struct Case {
    const char* name;
    const wchar_t* row;  // Null: no row, the core reads it itself.
    AVCodecID codec;
  } cases[] = {
      {"flac", L"FLAC Splitter", AV_CODEC_ID_FLAC},
      {"ogg", L"Ogg Splitter", AV_CODEC_ID_VORBIS},
      {"opus", L"Ogg Splitter", AV_CODEC_ID_OPUS},
      {"m4a", L"MP4 Splitter", AV_CODEC_ID_AAC},
      {"alac", L"MP4 Splitter", AV_CODEC_ID_ALAC},
      {"wma", L"ASF Splitter", AV_CODEC_ID_WMAV2},
      {"wv", L"Lossless Splitter", AV_CODEC_ID_WAVPACK},
      {"aiff", L"PCM Container Splitter", AV_CODEC_ID_PCM_S16BE},
      {"aac", L"Elementary Stream Splitter", AV_CODEC_ID_AAC},
      {"ac3", L"Elementary Stream Splitter", AV_CODEC_ID_AC3},
      {"mp3", nullptr, AV_CODEC_ID_NONE},
      {"wav", nullptr, AV_CODEC_ID_NONE},
      {"mkv", nullptr, AV_CODEC_ID_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = Make(c.name);
    const std::vector<std::wstring> rows = RowsOpening(bytes);
    if (!c.row) {
      EXPECT_TRUE(rows.empty()) << rows[0].c_str();
      continue;
    }
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(c.row, rows[0]);
    auto demuxer = Demuxer::Open(SourceOver(bytes), nullptr, true);
    ASSERT_TRUE(demuxer);
    ASSERT_EQ(1u, demuxer->audio_streams().size());
    EXPECT_EQ(c.codec,
              demuxer->stream(demuxer->audio_streams()[0])->codecpar->codec_id);
    EXPECT_NEAR(10000000, demuxer->duration(), 1000000);
  }
}

TEST_F(DemuxerTest, APictureInTheFileIsNoStream) {
  const std::string cover = folder_.Path("cover.png");
  const std::string path = folder_.Path("covered.flac");
  ASSERT_TRUE(codec_test::Run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                               "color=red:s=16x16", "-frames:v", "1", cover}));
  ASSERT_TRUE(
      codec_test::Run({"ffmpeg", "-v", "error", "-i", wave_, "-i", cover,
                       "-map", "0", "-map", "1", "-c:a", "flac", "-c:v", "png",
                       "-disposition:v", "attached_pic", path}));
  auto demuxer = Demuxer::Open(SourceOver(test_support::ReadFileBytes(path)),
                               nullptr, true);
  ASSERT_TRUE(demuxer);
  EXPECT_EQ(2u, demuxer->context()->nb_streams);
  EXPECT_EQ(1u, demuxer->audio_streams().size());
  // Only audio packets come out.
  PacketPtr packet(av_packet_alloc());
  int packets = 0;
  while (demuxer->ReadPacket(packet.get()) == 0) {
    EXPECT_EQ(demuxer->audio_streams()[0], packet->stream_index);
    av_packet_unref(packet.get());
    ++packets;
  }
  EXPECT_GT(packets, 5);
}

TEST_F(DemuxerTest, DamagedBytesOpenNowhere) {
  std::vector<uint8_t> flac = Make("flac");
  std::vector<uint8_t> noise(64 * 1024);
  uint32_t state = 12345;
  for (uint8_t& byte : noise) {
    state = state * 1103515245 + 12345;
    byte = static_cast<uint8_t>(state >> 16);
  }
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"nothing", {}},
      {"noise", noise},
      {"a signature and nothing else", {'f', 'L', 'a', 'C'}},
      {"zeros", std::vector<uint8_t>(64 * 1024, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(RowsOpening(c.bytes).empty());
  }
  // A file cut short opens, and its packets end where the bytes do.
  flac.resize(flac.size() / 2);
  auto demuxer = Demuxer::Open(SourceOver(flac), nullptr, true);
  ASSERT_TRUE(demuxer);
  PacketPtr packet(av_packet_alloc());
  int result;
  while ((result = demuxer->ReadPacket(packet.get())) == 0)
    av_packet_unref(packet.get());
  EXPECT_EQ(AVERROR_EOF, result);
}

// Bytes in memory whose demuxer is aborted during a chosen read, as a
// flush arriving while the demux thread reads.
class AbortingSource final : public ByteSource {
 public:
  explicit AbortingSource(const std::vector<uint8_t>* bytes) : bytes_(bytes) {}

  // The |nth| read from now aborts |demuxer|.
  void AbortDuringRead(Demuxer* demuxer, int nth) {
    demuxer_ = demuxer;
    abort_at_ = reads_ + nth;
  }
  bool aborted() const { return aborted_; }

  int Read(int64_t position, int length, uint8_t* buffer) override {
    if (++reads_ == abort_at_ && demuxer_) {
      demuxer_->Abort();
      aborted_ = true;
    }
    const int64_t size = Size();
    if (position >= size)
      return 0;
    const int n = static_cast<int>(std::min<int64_t>(length, size - position));
    memcpy(buffer, bytes_->data() + position, n);
    return n;
  }
  int64_t Size() override { return static_cast<int64_t>(bytes_->size()); }

 private:
  const std::vector<uint8_t>* const bytes_;
  Demuxer* demuxer_ = nullptr;
  int abort_at_ = -1;
  int reads_ = 0;
  bool aborted_ = false;
};

// A flush cuts the demux thread's read wherever it is, possibly half-way
// through a packet; the seek after it must read the file as a seek on an
// untouched demuxer does (WavPack read nothing but damaged headers, and an
// ALAC packet came with the right time and the wrong sound).
TEST_F(DemuxerTest, ASeekAfterAReadCutShortReadsAsAnUntouchedOne) {
  constexpr int64_t kSeekTo = 5000000;
  for (const char* name : {"wv", "alac", "flac", "ogg", "wma"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = Make(name);
    auto untouched =
        Demuxer::Open(std::make_unique<AbortingSource>(&bytes), nullptr, true);
    ASSERT_TRUE(untouched);
    ASSERT_TRUE(untouched->Seek(kSeekTo));
    PacketPtr want(av_packet_alloc());
    ASSERT_EQ(0, untouched->ReadPacket(want.get()));
    // Each read in turn is the one cut, until reading ends before the cut.
    for (int cut = 1;; ++cut) {
      SCOPED_TRACE(cut);
      auto owned = std::make_unique<AbortingSource>(&bytes);
      AbortingSource* source = owned.get();
      auto demuxer = Demuxer::Open(std::move(owned), nullptr, true);
      ASSERT_TRUE(demuxer);
      source->AbortDuringRead(demuxer.get(), cut);
      PacketPtr packet(av_packet_alloc());
      while (demuxer->ReadPacket(packet.get()) == 0)
        av_packet_unref(packet.get());
      if (!source->aborted())
        break;
      demuxer->ClearAbort();
      ASSERT_TRUE(demuxer->Seek(kSeekTo));
      ASSERT_EQ(0, demuxer->ReadPacket(packet.get()));
      EXPECT_EQ(want->pts, packet->pts);
      ASSERT_EQ(want->size, packet->size);
      EXPECT_EQ(0, memcmp(want->data, packet->data, want->size));
    }
  }
}

}  // namespace
}  // namespace codec_module
