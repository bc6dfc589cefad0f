// The MP3 and M4A encoders against the stand-in codec module, which writes
// back what it was asked to do.

#include <string.h>

#include <vector>

#include "base/utf_string_conversions.h"
#include "gtest/gtest.h"
#include "kestrel/engine/asp/asp_test_util.h"
#include "kestrel/engine/asp/audio_chunk.h"
#include "kestrel/engine/asp/record_asp.h"
#include "kestrel/engine/encoders/encoder.h"
#include "kestrel/engine/encoders/encoder_engine_loader.h"
#include "kestrel/engine/encoders/recording_test_util.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

// Points the loader at the test modules' folder for the life of each test and records the same two
// PCM buffers through a RecordASP, so that a test can compare the file with what went in.
class OutsideEncoderTest : public testing::Test {
 protected:
  OutsideEncoderTest() {
    SetEncoderModuleFolderForTesting(
        UTF8ToWide(QIRVO_BINARY_DIR "/bin/test_modules/encoders"));
  }
  // The folder is global to the process. Empty brings back the default, so tests that run later
  // are not affected.
  ~OutsideEncoderTest() override { SetEncoderModuleFolderForTesting(L""); }

  // Records two buffers and stops.
  void Record(int format, const std::wstring& path) {
    // Destroyed when Record returns; the tests read the file only after that.
    auto unit =
        MakeUnit<RecordASP>(CreateEncoder(path.c_str(), format), 0, nullptr, 1);
    for (const std::vector<uint8_t>& pcm : {first_, second_}) {
      // Process takes a writable buffer, so it gets a copy and the const originals stay fit for
      // comparison.
      std::vector<uint8_t> buffer = pcm;
      AudioChunk chunk;
      int length = static_cast<int>(buffer.size());
      chunk.Assign(buffer.data(), length, 44100, 2, 16, false);
      unit->Process(buffer.data(), &length, 44100, 2, 16, false, &chunk);
    }
  }

  test_support::TempFolder folder_;
  const std::vector<uint8_t> first_ = RampPcm(64, 1);
  const std::vector<uint8_t> second_ = RampPcm(32, 500);
};

TEST_F(OutsideEncoderTest, MP3EngineWritesThroughTheRecordersFile) {
  const std::wstring path = folder_.WidePath("take.mp3");
  {
    // The scope lets this encoder go before Record opens the same path again and truncates it.
    scoped_refptr<Encoder> encoder = CreateEncoder(path.c_str(), 85);
    ASSERT_TRUE(encoder);
    // The engine's answer shows both arguments, 3 * 1000 + 4; swapped they would give 4003.
    EXPECT_EQ(3004, encoder->Control(3, 4));
  }
  Record(85, path);

  const std::vector<uint8_t> file =
      test_support::ReadFileBytes(WideToUTF8(path));
  // The header is a 4-byte mark and seven 4-byte fields, 32 bytes in all. An assertion, because
  // the checks below read at fixed offsets.
  ASSERT_EQ(32u + first_.size() + second_.size(), file.size());
  EXPECT_EQ(0, memcmp(file.data(), "MP3 ", 4));
  // The bit rate CreateEncoder hands to Open, in kbit/s.
  EXPECT_EQ(128u, Le32(file, 4));
  // Patched in after the engine sought back to where it wrote the field.
  EXPECT_EQ(first_.size() + second_.size(), Le32(file, 8));
  EXPECT_EQ(2u, Le32(file, 12));
  EXPECT_EQ(44100u, Le32(file, 16));
  // Bytes per frame, 2 channels * 16 bits / 8. The next field is bytes per second, 44100 * 4 =
  // 176400.
  EXPECT_EQ(4u, Le32(file, 20));
  EXPECT_EQ(176400u, Le32(file, 24));
  EXPECT_EQ(16u, Le32(file, 28));
  EXPECT_TRUE(std::equal(first_.begin(), first_.end(), file.begin() + 32));
}

TEST_F(OutsideEncoderTest, M4AEngineWritesItsOwnFileWhenFinished) {
  const std::wstring path = folder_.WidePath("take.m4a");
  Record(119, path);

  const std::vector<uint8_t> file =
      test_support::ReadFileBytes(WideToUTF8(path));
  // Five fields after the mark make 24 bytes; this header has no frame size or byte rate.
  ASSERT_EQ(24u + first_.size() + second_.size(), file.size());
  EXPECT_EQ(0, memcmp(file.data(), "M4A ", 4));
  EXPECT_EQ(128u, Le32(file, 4));
  EXPECT_EQ(first_.size() + second_.size(), Le32(file, 8));
  EXPECT_EQ(2u, Le32(file, 12));
  EXPECT_EQ(44100u, Le32(file, 16));
  EXPECT_EQ(16u, Le32(file, 20));
  // Comparing the tail with the second buffer shows that it was written last and in full.
  EXPECT_TRUE(
      std::equal(second_.begin(), second_.end(), file.end() - second_.size()));
}

}  // namespace
