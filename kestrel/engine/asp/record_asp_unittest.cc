/*
 * Tests recording end to end: buffers go through a RecordASP into a wave file in a temporary
 * folder, and the file's bytes are then read back and checked. The inner scopes matter, since
 * releasing the unit is what finishes a recording that has no limit, so the file is read only
 * after its scope closes. Other cases cover opening encoders by format, the events a listener
 * receives, formats that are refused, and a file name outside the ANSI code page.
 */
#include "kestrel/engine/asp/record_asp.h"

#include <string.h>

#include <vector>

#include "base/utf_string_conversions.h"
#include "gtest/gtest.h"
#include "kestrel/engine/asp/asp_test_util.h"
#include "kestrel/engine/asp/audio_chunk.h"
#include "kestrel/engine/encoders/encoder.h"
#include "kestrel/engine/encoders/encoder_engine_loader.h"
#include "kestrel/engine/encoders/recording_test_util.h"
#include "kestrel/engine/encoders/wave_encoder.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

constexpr int kRecordRate = 44100;
constexpr int kChannels = 2;
constexpr int kBits = 16;
constexpr int64_t kSecond = 10000000;

// Runs one buffer through the unit the way the manager does: the chunk is
// filled from the buffer first.
void Feed(RecordASP* unit, std::vector<uint8_t> pcm) {
  // pcm is taken by value because Process wants a writable pointer; the caller's vector stays
  // unchanged for later comparison.
  AudioChunk chunk;
  chunk.Assign(pcm.data(), static_cast<int>(pcm.size()), kRecordRate, kChannels,
               kBits, false);
  int length = static_cast<int>(pcm.size());
  EXPECT_EQ(ASP::kProcessed, unit->Process(pcm.data(), &length, kRecordRate,
                                           kChannels, kBits, false, &chunk));
}

class RecordASPTest : public testing::Test {
 protected:
  test_support::TempFolder folder_;
  // Must follow folder_: members are initialised in declaration order and this one calls it.
  const std::wstring path_ = folder_.WidePath("take.wav");
};

TEST(CreateEncoderTest, OnlyTheWaveEncoderOpensWithoutTheCodecModule) {
  test_support::TempFolder folder;
  // The codec module is built beside the core: look for it where it is not.
  SetEncoderModuleFolderForTesting(folder.WidePath(""));
  struct Case {
    int format;
    bool opens;
  } cases[] = {
      {Encoder::kWaveFormat, true},
      {Encoder::kMP3Format, false},
      {Encoder::kM4AFormat, false},
      {2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(c.opens, CreateEncoder(folder.WidePath("out").c_str(),
                                     c.format) != nullptr);
  }
  EXPECT_FALSE(CreateEncoder(L"/nonexistent-folder/out.wav", 1));
  SetEncoderModuleFolderForTesting(L"");
}

TEST_F(RecordASPTest, StoppedRecordingEndsWithCompleteHeader) {
  const std::vector<uint8_t> pcm = RampPcm(500);  // 1,000 bytes.
  {
    // A limit of 0 disables the limit check and the null listener makes Notify return at once,
    // leaving only the encoding path.
    auto unit =
        MakeUnit<RecordASP>(CreateEncoder(path_.c_str(), 1), 0, nullptr, 7);
    Feed(unit.get(), pcm);
  }  // Stopped without a limit: the unit goes.

  const std::vector<uint8_t> file =
      test_support::ReadFileBytes(WideToUTF8(path_));
  ASSERT_EQ(44u + 1000u, file.size());
  EXPECT_EQ(0, memcmp(file.data(), "RIFF", 4));
  // The RIFF size leaves out the first 8 bytes: 1,044 - 8 = 1,036.
  EXPECT_EQ(1036u, Le32(file, 4));
  EXPECT_EQ(0, memcmp(file.data() + 8, "WAVEfmt ", 8));
  EXPECT_EQ(16u, Le32(file, 16));
  EXPECT_EQ(1, Le16(file, 20));
  EXPECT_EQ(kChannels, Le16(file, 22));
  EXPECT_EQ(static_cast<uint32_t>(kRecordRate), Le32(file, 24));
  // Bytes per second: 44,100 frames x 2 channels x 2 bytes; the next field is the 4 bytes of one
  // frame.
  EXPECT_EQ(176400u, Le32(file, 28));
  EXPECT_EQ(4, Le16(file, 32));
  EXPECT_EQ(kBits, Le16(file, 34));
  EXPECT_EQ(0, memcmp(file.data() + 36, "data", 4));
  EXPECT_EQ(1000u, Le32(file, 40));
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), file.begin() + 44));
}

TEST_F(RecordASPTest, LimitFinishesAfterTheBufferThatReachesIt) {
  RecordingListener listener;
  {
    // Half a second per buffer: the fourth reaches 2 s (352,800 bytes).
    auto unit = MakeUnit<RecordASP>(CreateEncoder(path_.c_str(), 1),
                                    2 * kSecond, &listener, 5);
    // The unit's ComPtr holds the one reference counted here; it is given up when the scope
    // closes.
    EXPECT_EQ(1u, listener.refs());
    // 44,100 samples are 22,050 stereo frames, or 88,200 bytes: 88,200 x 10,000,000 / 176,400 =
    // 5,000,000 units per buffer.
    for (int i = 0; i < 6; ++i)
      Feed(unit.get(), RampPcm(44100, i));
    EXPECT_TRUE(unit->finished());
  }
  EXPECT_EQ(0u, listener.refs());

  const std::vector<uint8_t> file =
      test_support::ReadFileBytes(WideToUTF8(path_));
  ASSERT_EQ(44u + 352800u, file.size());
  EXPECT_EQ(352800u, Le32(file, 40));
  EXPECT_EQ(352836u, Le32(file, 4));

  // Progress after each buffer, one "done" when the fifth buffer finished
  // the file; later buffers still report (not done).
  ASSERT_EQ(7u, listener.events.size());
  // The fifth call sends two events: done at 2 s, before its own buffer is counted, then progress
  // at 2.5 s. The unit's total grows past the limit although the file does not.
  const int64_t expected[][2] = {
      {kSecond / 2, 0}, {kSecond, 0},     {3 * kSecond / 2, 0},
      {2 * kSecond, 0}, {2 * kSecond, 1}, {5 * kSecond / 2, 0},
      {3 * kSecond, 0},
  };
  for (size_t i = 0; i < listener.events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(5, listener.events[i].key);
    EXPECT_EQ(expected[i][0], listener.events[i].time);
    EXPECT_EQ(expected[i][1] != 0, listener.events[i].done);
  }
}

TEST_F(RecordASPTest, RecordsTheChunkAsTheUnitsBeforeLeftIt) {
  const std::vector<uint8_t> pcm = RampPcm(8, 1000);
  {
    auto unit =
        MakeUnit<RecordASP>(CreateEncoder(path_.c_str(), 1), 0, nullptr, 1);
    AudioChunk chunk;
    chunk.Assign(pcm.data(), static_cast<int>(pcm.size()), kRecordRate,
                 kChannels, kBits, false);
    // Doubling the chunk alone makes it differ from the raw bytes, so the file shows which of the
    // two was recorded.
    for (int i = 0; i < chunk.GetSampleCount(); ++i)
      chunk.GetData()[i] *= 2;  // What a preamp before it did.
    std::vector<uint8_t> raw = pcm;
    int length = static_cast<int>(raw.size());
    unit->Process(raw.data(), &length, kRecordRate, kChannels, kBits, false,
                  &chunk);
    // The chunk, which the listener hears, is left as it was.
    EXPECT_FLOAT_EQ(2000.0f / 32768, chunk.GetData()[0]);
    // The raw buffer must also come back unchanged, as the converted samples go to the unit's own
    // vector.
    EXPECT_EQ(pcm, raw);
  }
  const std::vector<uint8_t> file =
      test_support::ReadFileBytes(WideToUTF8(path_));
  ASSERT_EQ(44u + pcm.size(), file.size());
  // The ramp 1000..1007 comes back as 2000, 2002 .. 2014, two bytes per sample after the 44-byte
  // header.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(2 * (1000 + i), static_cast<int16_t>(Le16(file, 44 + 2 * i)));
}

TEST_F(RecordASPTest, FormatsWithoutWholeFramesPassUnrecorded) {
  auto unit =
      MakeUnit<RecordASP>(CreateEncoder(path_.c_str(), 1), 0, nullptr, 1);
  std::vector<uint8_t> pcm(64, 0x11);
  // No channels, less than a byte per sample, no rate, and a negative channel count: each fails
  // the check at the top of Process before anything is divided or encoded.
  const struct {
    int rate, channels, bits;
  } formats[] = {{kRecordRate, 0, 16},
                 {kRecordRate, 2, 4},
                 {0, 2, 16},
                 {kRecordRate, -1, 16}};
  for (const auto& f : formats) {
    int length = static_cast<int>(pcm.size());
    AudioChunk chunk;
    EXPECT_EQ(ASP::kNothingDone,
              unit->Process(pcm.data(), &length, f.rate, f.channels, f.bits,
                            false, &chunk));
  }
  EXPECT_EQ(0, unit->total());
}

TEST(WaveEncoderTest, NamesOutsideTheAnsiCodePageCanBeRecorded) {
  test_support::TempFolder folder;
  // U+1F3B5 lies outside the Basic Multilingual Plane, so it takes four bytes in UTF-8 and tests
  // more than the accented letters do.
  const std::wstring path = folder.WidePath(u8"\U0001F3B5 \u00e9t\u00e9.wav");
  scoped_refptr<Encoder> encoder = CreateEncoder(path.c_str(), 1);
  ASSERT_TRUE(encoder);
  const std::vector<uint8_t> pcm = RampPcm(4);
  EXPECT_EQ(2, encoder->Encode(pcm.data(), 2, kRecordRate, kChannels, kBits));
  EXPECT_TRUE(encoder->Finish());
  EXPECT_EQ(44u + 8u, test_support::ReadFileBytes(WideToUTF8(path)).size());
}

}  // namespace
