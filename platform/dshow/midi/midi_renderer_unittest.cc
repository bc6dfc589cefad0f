// The MIDI renderer in graphs built by hand: a small tune synthesised into
// the WAV capture (length, sound, silence at volume -10000, one
// EC_COMPLETE), seeking while paused, and the files, soundfonts and peers
// it refuses.

#include "platform/dshow/midi/midi_renderer.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>

#include "dshow_filters/test_filters.h"
#include "gtest/gtest.h"
#include "platform/audio/audio_output_factory.h"
#include "platform/dshow/filters/audio_graph_test_util.h"
#include "platform/dshow/midi/midi_file_test_util.h"
#include "platform/dshow/midi/soundfont_locator.h"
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

// For waits that must end: only a hang comes near it, while a loaded machine
// may stall a thread for many seconds.
constexpr DWORD kMidiWaitMs = 120000;
// In 100 ns units: 4 x 125 ms = 500 ms = 5,000,000. It has to match the Tune(4, 125) that SetUp
// writes, since the length and seek checks are computed from it.
constexpr LONGLONG kTuneDuration = 5000000;  // four notes of 125 ms

// Gives each test its own temporary folder with a fresh tune file, and COM initialised on the
// test's thread. gtest runs TearDown even after SetUp skips, so CoUninitialize still balances the
// initialisation.
class MidiRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    // Without a soundfont the renderer class does not create, so no test here could build its
    // graph.
    if (FindMidiSoundFont().empty())
      GTEST_SKIP() << "no General MIDI soundfont installed";
    tune_ = folder_.Path("tune.mid");
    ASSERT_TRUE(test::WriteFile(tune_, test::Tune(4, 125)));
  }
  void TearDown() override { CoUninitialize(); }

  // Plays the tune through reader -> MIDI renderer into a capture file;
  // |drive| runs the graph. Returns the captured samples and their format.
  template <typename Drive>
  std::vector<int16_t> PlayCaptured(audio::PcmFormat* format, Drive drive) {
    const std::string capture = folder_.Path("capture.wav");
    // Has to be in place before the chain is built, because the renderer takes its output from
    // this variable. The old value returns when the function ends.
    ScopedEnvironment output(audio::kAudioOutputEnvironmentVariable,
                             "wav:" + capture);
    {
      // The inner scope releases the filters and the graph, and with them the renderer's hold on
      // the capture, before the file is read back below.
      TestGraph graph;
      std::vector<ComRef<IBaseFilter>> filters;
      // EXPECT rather than ASSERT: gtest's fatal checks return without a value, which a function
      // returning samples cannot do. The size test below therefore guards filters[1], the renderer
      // after the reader.
      EXPECT_EQ(S_OK,
                BuildFileChain(&graph, tune_, {CLSID_AVIMIDIRender}, &filters));
      if (filters.size() == 2)
        drive(&graph, filters[1].get());
    }
    std::vector<uint8_t> block;
    std::vector<uint8_t> data;
    EXPECT_TRUE(ReadWaveFile(capture, &block, &data));
    EXPECT_TRUE(
        audio::PcmFormatFromWaveFormat(block.data(), block.size(), format));
    return Samples16(data);
  }

  TempFolder folder_;
  std::string tune_;
};

// Both volumes run through the same checks, so a muted tune must still take its full length,
// complete once and produce a capture with the same number of frames, give or take the tolerance.
TEST_F(MidiRendererTest, PlaysTheTuneIntoTheCaptureAndCompletesOnce) {
  for (LONG volume : {0L, -10000L}) {
    SCOPED_TRACE(volume);
    audio::PcmFormat format;
    std::vector<int16_t> samples =
        PlayCaptured(&format, [&](TestGraph* graph, IBaseFilter* renderer) {
          auto audio = ComRef<IBasicAudio>::Query(renderer, IID_IBasicAudio);
          // A failed ASSERT inside the lambda leaves just the lambda; PlayCaptured goes on to read
          // whatever was captured.
          ASSERT_TRUE(audio);
          // Set before Run so that it covers the first sample too. The unit is a hundredth of a
          // decibel, so -10000 is -100 dB, which IBasicAudio defines as silence.
          ASSERT_EQ(S_OK, audio->put_Volume(volume));
          LONGLONG duration = 0;
          EXPECT_EQ(S_OK, graph->seeking()->GetDuration(&duration));
          EXPECT_EQ(kTuneDuration, duration);
          ASSERT_TRUE(SUCCEEDED(graph->control()->Run()));
          ASSERT_TRUE(graph->WaitForEvent(EC_COMPLETE, kMidiWaitMs));
          // Keeps collecting events for a further 200 ms after the first completion, so that a
          // second EC_COMPLETE would show up in the count.
          graph->DrainEvents(200);
          EXPECT_EQ(1, graph->EventCount(EC_COMPLETE));
          LONGLONG current = 0;
          EXPECT_EQ(S_OK, graph->seeking()->GetCurrentPosition(&current));
          EXPECT_GE(current, duration);
        });
    ASSERT_EQ(2, format.channels);
    ASSERT_EQ(audio::SampleType::kSigned16, format.sample_type);
    // Samples are interleaved left and right, so two make a frame. At 48000 Hz the tune should
    // give 24000 frames, within 960.
    const int64_t frames = static_cast<int64_t>(samples.size()) / 2;
    EXPECT_NEAR(format.rate / 2, frames, format.rate / 50);  // 0.5 s ± 20 ms
    int peak = 0;
    for (int16_t sample : samples)
      peak = std::max(peak, std::abs(int{sample}));
    if (volume == 0)
      EXPECT_GT(peak, 1000);
    else
      EXPECT_EQ(0, peak);
  }
}

// Guards the synthesiser's gain: the capture's loudness must fall within a window, with headroom
// left at the peaks.
TEST_F(MidiRendererTest, AMelodyPlaysAtTheLevelOfOtherMusic) {
  // A scale of piano notes, a second of it sounding throughout.
  ASSERT_TRUE(test::WriteFile(tune_, test::Tune(8, 125)));
  audio::PcmFormat format;
  std::vector<int16_t> samples =
      PlayCaptured(&format, [&](TestGraph* graph, IBaseFilter*) {
        ASSERT_TRUE(SUCCEEDED(graph->control()->Run()));
        ASSERT_TRUE(graph->WaitForEvent(EC_COMPLETE, kMidiWaitMs));
      });
  ASSERT_EQ(2, format.channels);
  // One second of interleaved stereo is rate * 2 samples, 88200 at 44100 Hz. Limiting the
  // measurement to it keeps any trailing decay from lowering the average; a shorter capture is
  // measured whole.
  const size_t sounding = std::min<size_t>(samples.size(), format.rate * 2);
  // The mean below divides by this count.
  ASSERT_GT(sounding, 0u);
  double sum = 0;
  int peak = 0;
  for (size_t i = 0; i < sounding; ++i) {
    sum += static_cast<double>(samples[i]) * samples[i];
    peak = std::max(peak, std::abs(int{samples[i]}));
  }
  // The mean square is a power, hence 10 * log10 rather than 20. An RMS of 3276.8 gives a ratio of
  // 0.01 to full scale squared, which is -20 dBFS.
  const double rms_dbfs = 10 * std::log10(sum / sounding / (32768.0 * 32768.0));
  // Other music sits around -20 dBFS; the library's own gain left this at
  // -38. A single melody stays well clear of clipping.
  EXPECT_GT(rms_dbfs, -26);
  // Together the bounds admit an RMS from about 1640 to about 6540 on the 16-bit scale.
  EXPECT_LT(rms_dbfs, -14);
  EXPECT_LT(peak, 32000);
}

// Synthesis already starts at Pause, so audio from the beginning may be queued when the seek
// arrives. The frame count shows that none of it reaches the capture.
TEST_F(MidiRendererTest, SeekWhilePausedPlaysTheRestOnly) {
  audio::PcmFormat format;
  std::vector<int16_t> samples =
      PlayCaptured(&format, [&](TestGraph* graph, IBaseFilter*) {
        ASSERT_TRUE(SUCCEEDED(graph->control()->Pause()));
        LONGLONG position = kTuneDuration / 2;
        // The null stop pointer goes with AM_SEEKING_NoPositioning, which leaves the stop position
        // at the end of the tune.
        ASSERT_EQ(S_OK, graph->seeking()->SetPositions(
                            &position, AM_SEEKING_AbsolutePositioning, nullptr,
                            AM_SEEKING_NoPositioning));
        LONGLONG current = 0;
        // Read while still paused: the new position must be reported at once, not after playback
        // resumes.
        EXPECT_EQ(S_OK, graph->seeking()->GetCurrentPosition(&current));
        EXPECT_EQ(kTuneDuration / 2, current);
        ASSERT_TRUE(SUCCEEDED(graph->control()->Run()));
        ASSERT_TRUE(graph->WaitForEvent(EC_COMPLETE, kMidiWaitMs));
        graph->DrainEvents(200);
        EXPECT_EQ(1, graph->EventCount(EC_COMPLETE));
      });
  const int64_t frames = static_cast<int64_t>(samples.size()) / 2;
  // Half of the 500 ms tune remains: 12000 frames at 48000 Hz, within 960. Playing from the start
  // would give about 24000.
  EXPECT_NEAR(format.rate / 4, frames, format.rate / 50);  // 0.25 s ± 20 ms
  EXPECT_NE(0, *std::max_element(samples.begin(), samples.end()));
}

TEST_F(MidiRendererTest, RefusesWhatItCannotPlay) {
  ScopedEnvironment output(audio::kAudioOutputEnvironmentVariable, "null");
  // No soundfont: the class does not create, so MIDI is not played at all.
  {
    // The variable names a file that does not exist, and the class must then refuse instead of
    // turning to an installed font. The block restores the variable for the cases below.
    ScopedEnvironment soundfont(kMidiSoundFontEnvironmentVariable,
                                folder_.Path("missing.sf2"));
    ComRef<IBaseFilter> renderer;
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE,
              CoCreateInstance(CLSID_AVIMIDIRender, nullptr,
                               CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(renderer.Receive())));
  }
  const std::string not_midi = folder_.Path("not-midi.mid");
  // Sixty-four 'x' bytes lack the MThd chunk that opens a standard MIDI file; the same filler
  // lacks the RIFF header of a soundfont.
  ASSERT_TRUE(test::WriteFile(not_midi, test::Bytes(64, 'x')));
  const std::string broken_font = folder_.Path("broken.sf2");
  ASSERT_TRUE(test::WriteFile(broken_font, test::Bytes(64, 'x')));
  struct Case {
    const char* name;
    std::string file;
    std::string soundfont;  // empty: the installed one
  };
  // Each case spoils one input and keeps the other valid, so the refusal can be traced to that
  // input.
  const Case cases[] = {
      {"a file that is not MIDI", not_midi, ""},
      {"a soundfont that does not load", tune_, broken_font},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The argument is evaluated before the variable is replaced, so FindMidiSoundFont still sees
    // the surrounding environment.
    ScopedEnvironment soundfont(
        kMidiSoundFontEnvironmentVariable,
        c.soundfont.empty() ? FindMidiSoundFont() : c.soundfont);
    TestGraph graph;
    std::vector<ComRef<IBaseFilter>> filters;
    EXPECT_TRUE(FAILED(
        BuildFileChain(&graph, c.file, {CLSID_AVIMIDIRender}, &filters)));
    // The chain fails at the connection, not at creation: a soundfont file that exists but is
    // broken still lets the class create, as it is loaded when the pin connects. Both filters are
    // therefore handed back for the checks below.
    ASSERT_EQ(2u, filters.size());
    ComRef<IPin> input = test::FirstPin(filters[1].get(), PINDIR_INPUT);
    ComRef<IPin> peer;
    // A refused connection must leave nothing behind: the pin has no peer, and the filter reports
    // no duration from a half-loaded file.
    EXPECT_EQ(VFW_E_NOT_CONNECTED, input->ConnectedTo(peer.Receive()));
    LONGLONG duration = 0;
    auto seeking =
        ComRef<IMediaSeeking>::Query(filters[1].get(), IID_IMediaSeeking);
    EXPECT_EQ(VFW_E_NOT_CONNECTED, seeking->GetDuration(&duration));
  }
}

// Checks the interfaces, pins and media types on a bare filter, outside any graph.
TEST_F(MidiRendererTest, OffersTheFacesTheCoreAsksFor) {
  ComRef<IBaseFilter> renderer;
  ASSERT_EQ(S_OK,
            CoCreateInstance(CLSID_AVIMIDIRender, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IBaseFilter,
                             reinterpret_cast<void**>(renderer.Receive())));
  CLSID clsid;
  EXPECT_EQ(S_OK, renderer->GetClassID(&clsid));
  EXPECT_TRUE(clsid == CLSID_AVIMIDIRender);
  EXPECT_TRUE(ComRef<IBasicAudio>::Query(renderer.get(), IID_IBasicAudio));
  EXPECT_TRUE(ComRef<IMediaSeeking>::Query(renderer.get(), IID_IMediaSeeking));
  EXPECT_TRUE(
      ComRef<IReferenceClock>::Query(renderer.get(), IID_IReferenceClock));
  ComRef<IPin> input = test::FirstPin(renderer.get(), PINDIR_INPUT);
  ASSERT_TRUE(input);
  EXPECT_FALSE(test::FirstPin(renderer.get(), PINDIR_OUTPUT));
  // What the core's splitters hand out, and what a plain byte stream is.
  struct Case {
    GUID major;
    GUID subtype;
    HRESULT accepted;
  };
  // QueryAccept reports a refused type as S_FALSE, which is a success code, so the results are
  // compared exactly rather than through SUCCEEDED.
  const Case cases[] = {
      {MEDIATYPE_Midi, GUID_NULL, S_OK},
      {MEDIATYPE_Stream, MEDIATYPE_Midi, S_OK},
      {MEDIATYPE_Stream, GUID_NULL, S_OK},
      {MEDIATYPE_Audio, GUID_NULL, S_FALSE},
  };
  for (const Case& c : cases) {
    AM_MEDIA_TYPE type = {};
    type.majortype = c.major;
    type.subtype = c.subtype;
    EXPECT_EQ(c.accepted, input->QueryAccept(&type));
  }
  // A peer that pushes samples instead of offering IAsyncReader.
  auto source = ComRef<IBaseFilter>::Adopt(static_cast<IBaseFilter*>(
      dshow_test::PcmSource::Create(dshow_test::PcmSource::Options())));
  ComRef<IPin> source_output = test::FirstPin(source.get(), PINDIR_OUTPUT);
  AM_MEDIA_TYPE midi = {};
  midi.majortype = MEDIATYPE_Midi;
  // MEDIATYPE_Midi was accepted above, so the type is not what fails here: the pin refuses because
  // the peer offers no IAsyncReader to read the file through.
  EXPECT_EQ(VFW_E_NO_TRANSPORT,
            input->ReceiveConnection(source_output.get(), &midi));
}

}  // namespace
}  // namespace dshow
}  // namespace platform
