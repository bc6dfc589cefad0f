// The MP3 and M4A recording engines, driven as the core's encoders drive
// them: what they write plays back as what they were given, also when the
// recording is stopped without being finished.

#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/encoder_interfaces.h"
#include "modules/decoder/class_table.h"
#include "modules/decoder/codec_files_test_util.h"
#include "modules/decoder/module_lifetime.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace codec_module {
namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 2 * kRate;

// The recorder's file access: reads and writes move one position, and a
// seek reports 0, as the core's does.
class MemoryFile : public IEncoderCallback {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
  STDMETHODIMP_(ULONG) Release() override { return --references; }
  STDMETHODIMP_(int) Read(void*, int) override { return -1; }
  STDMETHODIMP_(int) Write(const void* data, int bytes) override {
    if (position + bytes > bytes_.size())
      bytes_.resize(position + bytes);
    memcpy(bytes_.data() + position, data, bytes);
    position += bytes;
    return 0;
  }
  STDMETHODIMP_(int) Seek(int offset, int, int origin, int64_t* at) override {
    const size_t base = origin == 0   ? 0
                        : origin == 1 ? position
                                      : bytes_.size();
    position = base + offset;
    *at = 0;
    return 0;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  ULONG references = 1;

 private:
  std::vector<uint8_t> bytes_;
  size_t position = 0;
};

IAudioEncoderEngine* MakeEngine(REFCLSID clsid) {
  IClassFactory* factory = nullptr;
  IAudioEncoderEngine* engine = nullptr;
  if (SUCCEEDED(GetClassObject(clsid, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)))) {
    factory->CreateInstance(nullptr, IID_IAudioEncoderEngine,
                            reinterpret_cast<void**>(&engine));
    factory->Release();
  }
  return engine;
}

WAVEFORMATEX Pcm(int channels) {
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(channels);
  format.nSamplesPerSec = kRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = static_cast<WORD>(channels * 2);
  format.nAvgBytesPerSec = kRate * format.nBlockAlign;
  return format;
}

// Two seconds of a 440 Hz tone, stereo.
std::vector<int16_t> Tone() {
  std::vector<int16_t> pcm(kFrames * 2);
  for (int i = 0; i < kFrames; ++i)
    pcm[2 * i] = pcm[2 * i + 1] =
        static_cast<int16_t>(12000 * sin(2 * M_PI * 440 * i / kRate));
  return pcm;
}

// Feeds |pcm| in the tenths of a second the signal processing chain hands on.
void Feed(IAudioEncoderEngine* engine, const std::vector<int16_t>& pcm) {
  const int chunk = kRate / 10 * 2;
  for (size_t at = 0; at < pcm.size(); at += chunk) {
    const int samples =
        static_cast<int>(std::min<size_t>(chunk, pcm.size() - at));
    EXPECT_EQ(S_OK, engine->Encode(pcm.data() + at, samples * 2));
  }
}

// Frames of |path| as ffmpeg decodes it, and how alike it sounds to the
// tone (a correlation, 1 when identical).
void Played(const std::string& path, size_t* frames, double* likeness) {
  std::vector<int16_t> decoded;
  int channels = 0, rate = 0;
  ASSERT_TRUE(codec_test::DecodeWithFfmpeg(path, &decoded, &channels, &rate));
  ASSERT_EQ(2, channels);
  ASSERT_EQ(kRate, rate);
  *frames = decoded.size() / 2;
  const std::vector<int16_t> tone = Tone();
  // Away from the edges, best over the encoder's possible delays.
  *likeness = 0;
  for (int delay = 0; delay <= 2112; delay += 1) {
    double both = 0, a = 0, b = 0;
    for (int i = kRate / 4; i < kRate; i += 3) {
      if (static_cast<size_t>(i + delay) >= *frames)
        break;
      both += double(tone[2 * i]) * decoded[2 * (i + delay)];
      a += double(tone[2 * i]) * tone[2 * i];
      b += double(decoded[2 * (i + delay)]) * decoded[2 * (i + delay)];
    }
    if (a > 0 && b > 0)
      *likeness = std::max(*likeness, both / sqrt(a * b));
  }
}

TEST(EncoderEnginesTest, Mp3PlaysBackWithItsExactLength) {
  test_support::TempFolder folder;
  IAudioEncoderEngine* engine = MakeEngine(CLSID_MP3EncoderEngine);
  ASSERT_TRUE(engine);
  IMP3EncoderSettings* settings = nullptr;
  ASSERT_EQ(S_OK, engine->QueryInterface(IID_IMP3EncoderSettings,
                                         reinterpret_cast<void**>(&settings)));
  EXPECT_LT(settings->SetBitrate(1000), 0);
  EXPECT_EQ(S_OK, settings->SetBitrate(128));
  settings->Release();
  MemoryFile file;
  const WAVEFORMATEX surround = Pcm(6);
  EXPECT_FALSE(SUCCEEDED(engine->Start(&file, &surround)));
  const WAVEFORMATEX stereo = Pcm(2);
  ASSERT_EQ(S_OK, engine->Start(&file, &stereo));
  Feed(engine, Tone());
  // The core never finishes an MP3 recording: releasing it ends the file.
  engine->Release();
  EXPECT_EQ(1u, file.references);
  EXPECT_EQ(S_OK, CanUnloadModule());

  // The first frame tells the length, so players trim the encoder's delay
  // and padding to exactly what was recorded.
  ASSERT_GT(file.bytes().size(), 20000u);
  const std::string text(file.bytes().begin(), file.bytes().begin() + 64);
  EXPECT_NE(std::string::npos, text.find("Info"));
  const std::string path = folder.Path("take.mp3");
  ASSERT_TRUE(test_support::WriteFileBytes(path, file.bytes()));
  size_t frames = 0;
  double likeness = 0;
  Played(path, &frames, &likeness);
  EXPECT_EQ(static_cast<size_t>(kFrames), frames);
  EXPECT_GT(likeness, 0.95);
}

TEST(EncoderEnginesTest, M4aIsCompleteFinishedOrStopped) {
  test_support::TempFolder folder;
  for (bool finish : {true, false}) {
    SCOPED_TRACE(finish ? "finished" : "stopped");
    const std::string path = folder.Path(finish ? "done.m4a" : "cut.m4a");
    IAudioEncoderEngine* engine = MakeEngine(CLSID_M4AEncoderEngine);
    ASSERT_TRUE(engine);
    IM4AEncoderSettings* settings = nullptr;
    ASSERT_EQ(S_OK,
              engine->QueryInterface(IID_IM4AEncoderSettings,
                                     reinterpret_cast<void**>(&settings)));
    EXPECT_EQ(S_OK, settings->SetBitrate(128));
    EXPECT_EQ(S_OK, settings->SetOutputPath(test_support::Wide(path).c_str()));
    settings->Release();
    const WAVEFORMATEX stereo = Pcm(2);
    ASSERT_EQ(S_OK, engine->Start(nullptr, &stereo));
    Feed(engine, Tone());
    if (finish) {
      EXPECT_EQ(0, engine->Finish());
    }
    engine->Release();
    size_t frames = 0;
    double likeness = 0;
    Played(path, &frames, &likeness);
    EXPECT_NEAR(kFrames, static_cast<double>(frames), 2048);
    EXPECT_GT(likeness, 0.95);
  }
  EXPECT_EQ(S_OK, CanUnloadModule());
}

TEST(EncoderEnginesTest, M4aRefusesToStartWithoutAPlaceToWrite) {
  IAudioEncoderEngine* engine = MakeEngine(CLSID_M4AEncoderEngine);
  ASSERT_TRUE(engine);
  const WAVEFORMATEX stereo = Pcm(2);
  EXPECT_FALSE(SUCCEEDED(engine->Start(nullptr, &stereo)));
  IM4AEncoderSettings* settings = nullptr;
  ASSERT_EQ(S_OK, engine->QueryInterface(IID_IM4AEncoderSettings,
                                         reinterpret_cast<void**>(&settings)));
  settings->SetOutputPath(L"/nonexistent-folder/take.m4a");
  settings->Release();
  EXPECT_FALSE(SUCCEEDED(engine->Start(nullptr, &stereo)));
  engine->Release();
}

}  // namespace
}  // namespace codec_module
