// The WAVE parser and the ACM wrapper, reached as the player core reaches
// them: through "quartz.dll". An IMA ADPCM file made by sox decodes through
// parser and wrapper to what sox decodes; files that are not WAVE, and
// types the wrapper does not decode, refuse the connection.

#include "platform/dshow/wave/wave_parser.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/audio/audio_output_factory.h"
#include "platform/dshow/filters/async_file_reader_test_util.h"
#include "platform/dshow/filters/audio_graph_test_util.h"
#include "platform/modules.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace platform {
namespace dshow {
namespace {

using test::BuildFileChain;
using test::ReadWaveFile;
using test::Samples16;
using test::TestGraph;
using test_support::ScopedEnvironment;
using test_support::TempFolder;

// Opens COM for each test and closes it afterwards. Test bodies keep graphs and filters as locals,
// so these are released before TearDown runs.
class WaveParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SUCCEEDED also accepts S_FALSE, which CoInitializeEx returns when the thread has COM open
    // already.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  }
  void TearDown() override { CoUninitialize(); }

  TempFolder folder_;
};

TEST_F(WaveParserTest, QuartzModuleServesParserAndWrapper) {
  HMODULE quartz = LoadLibraryW(L"quartz.dll");
  ASSERT_NE(nullptr, quartz);
  // The detour through void* avoids the compiler warning about casting directly between unlike
  // function pointer types.
  auto get_class_object = reinterpret_cast<LPFNGETCLASSOBJECT>(
      reinterpret_cast<void*>(GetProcAddress(quartz, "DllGetClassObject")));
  ASSERT_NE(nullptr, get_class_object);
  ASSERT_NE(nullptr, GetProcAddress(quartz, "DllCanUnloadNow"));
  // Each filter is made through its factory and asked for its own class identifier, so two classes
  // swapped in the module's table would show up here.
  for (const CLSID& clsid : {CLSID_WAVEParser, CLSID_ACMWrapper}) {
    ComRef<IClassFactory> factory;
    ASSERT_EQ(S_OK,
              get_class_object(clsid, IID_IClassFactory,
                               reinterpret_cast<void**>(factory.Receive())));
    ComRef<IBaseFilter> filter;
    ASSERT_EQ(S_OK, factory->CreateInstance(
                        nullptr, IID_IBaseFilter,
                        reinterpret_cast<void**>(filter.Receive())));
    CLSID reported;
    EXPECT_EQ(S_OK, filter->GetClassID(&reported));
    EXPECT_TRUE(reported == clsid);
  }
  // A class the module does not serve must be refused with the standard COM error rather than some
  // other failure.
  ComRef<IClassFactory> none;
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE,
            get_class_object(CLSID_AVIMIDIRender, IID_IClassFactory,
                             reinterpret_cast<void**>(none.Receive())));
  // The loop's factories and filters went out of scope above, so none of them outlives the
  // module's code.
  EXPECT_TRUE(FreeLibrary(quartz));
}

TEST_F(WaveParserTest, ImaAdpcmDecodesAsSoxDoes) {
  // The reference decoder is an outside program, so a machine without it skips the test instead of
  // failing it.
  if (system("command -v sox >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "sox is not installed";
  const std::string adpcm = folder_.Path("ima.wav");
  const std::string reference = folder_.Path("reference.wav");
  // At 8000 Hz, 0.3 s is 2400 frames. The channels carry different tones, 440 and 1000 Hz, so
  // swapped or mixed channels would not match the reference.
  const std::string made = "sox -n -r 8000 -c 2 -e ima-adpcm '" + adpcm +
                           "' synth 0.3 sine 440 sine 1000 vol 0.8";
  ASSERT_EQ(0, system(made.c_str()));
  const std::string decoded =
      "sox '" + adpcm + "' -e signed-integer -b 16 '" + reference + "'";
  ASSERT_EQ(0, system(decoded.c_str()));
  std::vector<uint8_t> format;
  std::vector<uint8_t> expected;
  ASSERT_TRUE(ReadWaveFile(reference, &format, &expected));

  const std::string capture = folder_.Path("capture.wav");
  {
    // Declared before the graph, so the variable still holds while the graph runs and is restored
    // only after the graph is gone. It sends the rendered sound to a file instead of a device.
    ScopedEnvironment output(audio::kAudioOutputEnvironmentVariable,
                             "wav:" + capture);
    TestGraph graph;
    std::vector<ComRef<IBaseFilter>> filters;
    ASSERT_EQ(S_OK, BuildFileChain(&graph, adpcm,
                                   {CLSID_WAVEParser, CLSID_ACMWrapper,
                                    CLSID_DSoundRender},
                                   &filters));
    ASSERT_TRUE(SUCCEEDED(graph.control()->Run()));
    // The limit is two minutes in milliseconds; it only bounds a graph that hangs.
    ASSERT_TRUE(graph.WaitForEvent(EC_COMPLETE, 120000));
  }
  // Read only after the scope above has destroyed the graph, so the renderer has let go of the
  // capture file.
  std::vector<uint8_t> captured;
  ASSERT_TRUE(ReadWaveFile(capture, &format, &captured));
  const std::vector<int16_t> want = Samples16(expected);
  const std::vector<int16_t> got = Samples16(captured);
  // Checked before the loop, since a shorter capture would be indexed past its end. It also
  // catches padding decoded as sound after the last real sample.
  ASSERT_EQ(want.size(), got.size());
  // One step of the 16-bit range is allowed, for decoders that round differently.
  for (size_t i = 0; i < want.size(); ++i)
    ASSERT_NEAR(want[i], got[i], 1) << "sample " << i;
}

TEST_F(WaveParserTest, ExtremeMsAdpcmPlaysThrough) {
  // Two blocks at the limits of Microsoft ADPCM's arithmetic (a predictor
  // of -32768s, a step tripled until it would wrap): they decode, clamped,
  // to the end of the stream.
  const std::string file = std::string(QIRVO_SOURCE_DIR) +
                           "/fuzz/regressions/wave/ms_adpcm_overflow.wav";
  const std::string capture = folder_.Path("capture.wav");
  {
    ScopedEnvironment output(audio::kAudioOutputEnvironmentVariable,
                             "wav:" + capture);
    TestGraph graph;
    std::vector<ComRef<IBaseFilter>> filters;
    ASSERT_EQ(S_OK, BuildFileChain(&graph, file,
                                   {CLSID_WAVEParser, CLSID_ACMWrapper,
                                    CLSID_DSoundRender},
                                   &filters));
    ASSERT_TRUE(SUCCEEDED(graph.control()->Run()));
    ASSERT_TRUE(graph.WaitForEvent(EC_COMPLETE, 120000));
  }
  std::vector<uint8_t> format;
  std::vector<uint8_t> captured;
  ASSERT_TRUE(ReadWaveFile(capture, &format, &captured));
  const std::vector<int16_t> got = Samples16(captured);
  // The exact count shows that the stream was neither cut short nor padded at the extreme values.
  ASSERT_EQ(2u * 116, got.size());
  // Both ends of the 16-bit range have to appear. Arithmetic that wrapped around instead of
  // clamping would turn up with the opposite sign.
  EXPECT_EQ(32767, got[2]);
  EXPECT_EQ(-32768, got.back());
}

TEST_F(WaveParserTest, RefusesWhatItCannotTake) {
  // Not a WAVE file.
  const std::string text = folder_.Path("notes.txt");
  {
    FILE* file = fopen(text.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    // Plain text lacks the RIFF mark at byte 0. The input pin takes any stream type, so the
    // refusal comes only when the connection completes and the content is read.
    fputs("these are not the samples you are looking for", file);
    fclose(file);
  }
  TestGraph graph;
  std::vector<ComRef<IBaseFilter>> filters;
  EXPECT_EQ(VFW_E_UNKNOWN_FILE_TYPE,
            BuildFileChain(&graph, text, {CLSID_WAVEParser}, &filters));

  // PCM is not for the ACM wrapper.
  audio::PcmFormat format;
  const std::string pcm = folder_.Path("pcm.wav");
  // 400 zero bytes make a valid, silent file. The parser takes it, so the chain fails one step
  // later, where the parser's output meets the wrapper.
  ASSERT_TRUE(test::WriteWaveFile(pcm, format, std::vector<uint8_t>(400)));
  // A fresh graph keeps the failed chain above out of this one.
  TestGraph second;
  EXPECT_EQ(VFW_E_NO_ACCEPTABLE_TYPES,
            BuildFileChain(&second, pcm, {CLSID_WAVEParser, CLSID_ACMWrapper},
                           &filters));
}

}  // namespace
}  // namespace dshow
}  // namespace platform
