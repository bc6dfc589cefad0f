/*
 * Drives PlayStream the way the core does, by position, read and query, over a cache with a single
 * filled range, so that gaps on both sides are within reach. The fixture holds one reference for
 * the whole test, and the test body owns the cache, since the stream alone would not keep it
 * alive. The final test stands apart: it checks the times that ExtraMediaInfo derives from a song
 * item.
 */
#include "core/playcontrol/play_stream.h"

#include <string.h>

#include <memory>
#include <vector>

#include "core/playcontrol/extra_media_info.h"
#include "core/songcenter/song_item.h"
#include "gtest/gtest.h"

namespace {

// A 10 000-byte song whose bytes are their position modulo 251, with
// [1000, 2000) cached.
std::shared_ptr<DownloadStream> MakeCache() {
  auto cache = std::make_shared<DownloadStream>(1);
  cache->SetTotalSize(10000);
  std::vector<uint8_t> bytes(1000);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>((1000 + i) % 251);
  EXPECT_TRUE(cache->Write(1000, bytes.data(), 1000));
  return cache;
}

class PlayStreamTest : public testing::Test {
 protected:
  // The count starts at 0; this reference makes it 1, and the Release in the destructor deletes
  // the stream.
  PlayStreamTest() : stream_(new PlayStream) { stream_->AddRef(); }
  ~PlayStreamTest() override { stream_->Release(); }

  PlayStream* stream_;
};

TEST_F(PlayStreamTest, ReadsWhatIsCachedFromThePosition) {
  auto cache = MakeCache();
  stream_->SetCache(cache);
  EXPECT_EQ(10000, stream_->GetSize());
  // Counted from byte 0, where nothing is cached, although 1000 bytes lie further on.
  EXPECT_EQ(0, stream_->GetAvailableSize());

  std::vector<uint8_t> buffer(4096, 0xEE);
  stream_->SetPosition(1400);
  // The cached range ends at 2000, so 2000 - 1400 = 600 bytes come back; the 0xEE filling shows
  // that byte 600 of the buffer was left alone.
  EXPECT_EQ(600, stream_->Read(buffer.data(), 4096));
  EXPECT_EQ(2000, stream_->GetPosition());
  EXPECT_EQ(1400 % 251, buffer[0]);
  EXPECT_EQ(1999 % 251, buffer[599]);
  EXPECT_EQ(0xEE, buffer[600]);

  // In a gap: nothing, and the position stays.
  EXPECT_EQ(0, stream_->Read(buffer.data(), 4096));
  EXPECT_EQ(2000, stream_->GetPosition());
  EXPECT_FALSE(stream_->IsEndOfStream());

  stream_->SetPosition(1500);
  EXPECT_EQ(2000, stream_->GetAvailableEnd());
  EXPECT_EQ(100, stream_->GetAvailableFrom(1900));
}

TEST_F(PlayStreamTest, ReleasedCacheReadsAsAnEndedEmptyStream) {
  auto cache = MakeCache();
  stream_->SetCache(cache);
  // Drops the only owner, so the stream's weak pointer expires.
  cache.reset();
  uint8_t buffer[16];
  EXPECT_EQ(0, stream_->GetSize());
  EXPECT_TRUE(stream_->IsEndOfStream());
  EXPECT_EQ(0, stream_->Read(buffer, sizeof(buffer)));
  EXPECT_EQ(0, stream_->GetAvailableEnd());
}

TEST_F(PlayStreamTest, RestartMovesThePositionAndTellsTheListenerOnce) {
  std::vector<int64_t> heard;
  stream_->SetRestartListener([&heard](int64_t at) { heard.push_back(at); });
  stream_->RestartDownloadAt(5000000);
  EXPECT_EQ(5000000, stream_->GetPosition());
  EXPECT_EQ(std::vector<int64_t>({5000000}), heard);
}

TEST_F(PlayStreamTest, QueryInterfaceGivesTheSameFaceWithAReference) {
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(S_OK, stream_->QueryInterface(IID_ILegacyP2PStream, &first));
  ASSERT_EQ(S_OK, stream_->QueryInterface(IID_ILegacyP2PStream, &second));
  EXPECT_EQ(first, second);
  // The fixture's reference plus one for each successful query.
  EXPECT_EQ(3u, stream_->ref_count_for_testing());
  void* other = nullptr;
  EXPECT_EQ(E_NOINTERFACE, stream_->QueryInterface(IID_ICorePlayer, &other));
  EXPECT_EQ(nullptr, other);
  // Gives back the two queried references; the refused query added none.
  stream_->Release();
  stream_->Release();
}

// One millisecond is 10000 units of 100 ns, so 60000 ms is expected as 600000000.
TEST(ExtraMediaInfoTest, CueTrackTimesCrossIn100NsUnits) {
  struct Case {
    int32_t start_ms;
    int32_t end_ms;
    int64_t start;
    int64_t end;
  } cases[] = {
      {60000, 120000, 600000000, 1200000000},
      // First track, length not known yet.
      {0, 0, 0, 0},
      // A later track of unknown length plays to the end of the file
      // instead of ending where it starts.
      {60000, 60000, 600000000, 0},
      // Past 32 bits of 100-ns units.
      {3000000, 3600000, 30000000000, 36000000000},
  };
  for (const Case& c : cases) {
    SongItem song;
    song.StartTime = c.start_ms;
    song.EndTime = c.end_ms;
    song.TrackIndex = 2;
    ExtraMediaInfo* info = ExtraMediaInfo::ForSong(song);
    info->AddRef();
    EXPECT_EQ(c.start, info->GetStartTime());
    EXPECT_EQ(c.end, info->GetEndTime());
    EXPECT_EQ(0, info->GetChannelHint());
    info->Release();
  }
}

}  // namespace
