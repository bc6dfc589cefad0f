// CD tracks read from a disc image that the platform layer serves as a
// drive: the track table, sector addressing through the 13-sector buffer,
// seeking, the end of the track and drive errors, then a track played
// through the source filter and the WAVE splitter.

#include "kestrel/media/cd_stream.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/media/splitter_chain_test_util.h"
#include "kestrel/media/wave_splitter.h"
#include "support/disc_image.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using test_support::DiscBytes;
using test_support::Wide;

constexpr int64_t kSector = CDStream::kSectorBytes;
constexpr int64_t kCdHeader = CDStream::kHeaderBytes;

// A stream over |path|, or null when its open failed.
class CdStreamHolder {
 public:
  explicit CdStreamHolder(const std::string& path) {
    HRESULT hr = S_OK;
    CDStream* stream = new CDStream(Wide(path), nullptr, &hr);
    own_ = stream->GetNonDelegatingUnknown();
    own_->AddRef();
    if (SUCCEEDED(hr))
      stream_ = stream;
  }
  ~CdStreamHolder() { own_->Release(); }
  ISourceStream* get() const { return stream_; }

 private:
  IUnknown* own_ = nullptr;
  ISourceStream* stream_ = nullptr;
};

std::vector<uint8_t> ReadAt(ISourceStream* stream,
                            int64_t position,
                            int32_t length,
                            HRESULT* hr) {
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  int32_t got = -1;
  stream->SetPosition(position);
  *hr = stream->Read(bytes.data(), length, &got);
  bytes.resize(static_cast<size_t>(std::max(got, 0)));
  return bytes;
}

class CDStreamTest : public testing::Test {
 protected:
  void SetUp() override {
    // Three tracks; the last ends at the lead-out.
    image_ = test_support::WriteDiscImage(folder_.path(), {100, 150, 60});
  }

  // Where the audio of |track| starts in the BIN.
  int64_t TrackOffset(int track) const {
    return image_.track_starts[track - 1] * kSector;
  }

  test_support::TempFolder folder_;
  test_support::DiscImage image_;
};

TEST_F(CDStreamTest, EachTrackIsAWaveFileOneSectorShort) {
  const int sectors[] = {100, 150, 60};
  for (int track = 1; track <= 3; ++track) {
    SCOPED_TRACE(track);
    CdStreamHolder holder(image_.TrackPath(track));
    ASSERT_TRUE(holder.get());
    int64_t size = 0;
    EXPECT_EQ(S_OK, holder.get()->GetSize(&size));
    const int64_t audio = (sectors[track - 1] - 1) * kSector;
    EXPECT_EQ(audio + kCdHeader, size);
    // One read gives the header and the first sector's bytes.
    HRESULT hr = E_UNEXPECTED;
    const std::vector<uint8_t> start = ReadAt(holder.get(), 0, 144, &hr);
    EXPECT_EQ(S_OK, hr);
    ASSERT_EQ(144u, start.size());
    EXPECT_EQ("RIFF", std::string(start.begin(), start.begin() + 4));
    EXPECT_EQ("WAVEfmt ", std::string(start.begin() + 8, start.begin() + 16));
    EXPECT_EQ(audio + 36, start[4] | start[5] << 8 | start[6] << 16);
    EXPECT_EQ(audio, start[40] | start[41] << 8 | start[42] << 16);
    EXPECT_EQ(DiscBytes(TrackOffset(track), 100),
              std::vector<uint8_t>(start.begin() + 44, start.end()));
  }
}

TEST_F(CDStreamTest, ReadsLandOnTheirSectorsWhereverTheyStart) {
  CdStreamHolder holder(image_.TrackPath(2));
  ASSERT_TRUE(holder.get());
  ISourceStream* stream = holder.get();
  // The whole track in the WAVE splitter's odd-sized steps.
  std::vector<uint8_t> all;
  int64_t size = 0;
  stream->GetSize(&size);
  stream->SetPosition(kCdHeader);
  while (static_cast<int64_t>(all.size()) < size - kCdHeader) {
    const int32_t step = static_cast<int32_t>(
        std::min<int64_t>(8820, size - kCdHeader - all.size()));
    std::vector<uint8_t> part(step);
    int32_t got = 0;
    ASSERT_EQ(S_OK, stream->Read(part.data(), step, &got));
    ASSERT_EQ(step, got);
    all.insert(all.end(), part.begin(), part.end());
  }
  EXPECT_TRUE(DiscBytes(TrackOffset(2), size - kCdHeader) == all);

  struct Case {
    const char* name;
    int64_t position;  // In the stream.
    int32_t length;
  } cases[] = {
      {"across two buffers", kCdHeader + 13 * kSector - 10, 40},
      {"back to the start of the audio", kCdHeader, 4},
      {"mid-sector", kCdHeader + 7 * kSector + 1001, 3000},
      {"longer than the buffer", kCdHeader + 3, 30 * kSector},
      {"last bytes", size - 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HRESULT hr = E_UNEXPECTED;
    const std::vector<uint8_t> got = ReadAt(stream, c.position, c.length, &hr);
    EXPECT_EQ(S_OK, hr);
    EXPECT_TRUE(DiscBytes(TrackOffset(2) + c.position - kCdHeader, c.length) ==
                got);
    int64_t position = 0;
    stream->GetPosition(&position);
    EXPECT_EQ(c.position + c.length, position);
  }
}

TEST_F(CDStreamTest, EndOfTheTrackAndDriveErrors) {
  CdStreamHolder holder(image_.TrackPath(3));
  ASSERT_TRUE(holder.get());
  ISourceStream* stream = holder.get();
  int64_t size = 0;
  stream->GetSize(&size);
  bool at_end = false;
  HRESULT hr = S_OK;
  // At the end: nothing, a failure, and the end reported.
  EXPECT_TRUE(ReadAt(stream, size, 10, &hr).empty());
  EXPECT_EQ(E_FAIL, hr);
  EXPECT_EQ(S_OK, stream->IsEndOfStream(&at_end));
  EXPECT_TRUE(at_end);
  // Across the end: the bytes there are, then a failure.
  EXPECT_EQ(6u, ReadAt(stream, size - 6, 10, &hr).size());
  EXPECT_EQ(E_FAIL, hr);
  // Before the start nothing is read.
  EXPECT_TRUE(ReadAt(stream, -4, 10, &hr).empty());
  EXPECT_EQ(E_FAIL, hr);
  int32_t got = 0;
  EXPECT_EQ(E_POINTER, stream->Read(nullptr, 0, nullptr));

  // A disc that can no longer be read past the first 13 sectors of the
  // track, which are still buffered: what was copied before the failure
  // counts and the position follows it.
  std::vector<uint8_t> buffer(100);
  stream->SetPosition(kCdHeader);
  ASSERT_EQ(S_OK, stream->Read(buffer.data(), 4, &got));
  ASSERT_EQ(0, truncate(image_.bin_path.c_str(),
                        (image_.track_starts[2] + 13) * kSector));
  stream->SetPosition(kCdHeader + 13 * kSector - 8);
  EXPECT_EQ(E_FAIL, stream->Read(buffer.data(), 100, &got));
  EXPECT_EQ(8, got);
  int64_t position = 0;
  stream->GetPosition(&position);
  EXPECT_EQ(kCdHeader + 13 * kSector, position);
}

TEST_F(CDStreamTest, PathsThatAreNotTracks) {
  test_support::WriteFileBytes(folder_.Path("Track01.cda"),
                               std::string(44, 'x'));
  struct Case {
    const char* name;
    std::string path;
    bool ok;
  } cases[] = {
      {"capital extension", image_.cue_path + "/TRACK02.CDA", true},
      {"a track file on a fixed disk", folder_.Path("Track01.cda"), false},
      {"not a number", image_.cue_path + "/Trackxx.cda", false},
      {"track 0", image_.cue_path + "/Track00.cda", false},
      {"beyond the last track", image_.cue_path + "/Track04.cda", false},
      {"not a track file", image_.cue_path + "/Track01.wav", false},
      {"no drive", folder_.Path("gone.cue") + "/Track01.cda", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CdStreamHolder holder(c.path);
    EXPECT_EQ(c.ok, holder.get() != nullptr);
  }
  // A construction told of an earlier failure opens nothing.
  HRESULT hr = E_OUTOFMEMORY;
  CDStream* stream = new CDStream(Wide(image_.TrackPath(1)), nullptr, &hr);
  stream->GetNonDelegatingUnknown()->AddRef();
  EXPECT_EQ(E_OUTOFMEMORY, hr);
  stream->GetNonDelegatingUnknown()->Release();
}

TEST_F(CDStreamTest, TrackPlaysThroughTheWaveSplitterAsItsBinBytes) {
  SplitterChain chain(Wide(image_.TrackPath(2)), &CreateWaveSplitter);
  ASSERT_EQ(S_OK, chain.Connect());
  const std::vector<uint8_t> got = chain.PlayToEnd();
  const int64_t audio = 149 * kSector;
  ASSERT_EQ(static_cast<size_t>(audio), got.size());
  EXPECT_TRUE(DiscBytes(TrackOffset(2), audio) == got);
}

}  // namespace
