/*
 * Drives GraphBuilder with stub filters and checks the result by filter names, pin links and the
 * order in which candidate rows were asked for. A test fills the candidate lists of the fixture,
 * then builds from a stub source whose subtype plays the part of the file type. A name such as
 * "Decoder" is the place the builder gave a filter in the graph, while a label such as "mp3" tells
 * which stub took that place. Lists and log last for the whole test, so one that builds twice must
 * replace the rows that should differ.
 */
#include "kestrel/engine/graph/graph_builder.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/engine/asp/asp_manager.h"
#include "kestrel/engine/graph/graph_builder_test_util.h"
#include "kestrel/engine/modules/engine_test_util.h"
#include "kestrel/engine/player/modularized_error.h"

namespace graph_test {
namespace {

using Names = std::vector<std::wstring>;

// clang-format off
DEFINE_GUID(kWaveFile, 0x1D6A0C01, 0x7E11, 0x4C0B, 0x8A, 0x55, 0x10, 0x20, 0x30, 0x40, 0x50, 0x61);
DEFINE_GUID(kMp3File, 0x1D6A0C02, 0x7E11, 0x4C0B, 0x8A, 0x55, 0x10, 0x20, 0x30, 0x40, 0x50, 0x62);
// Also the one subtype that the mkv row of SplitterFor accepts.
DEFINE_GUID(kOtherFile, 0x1D6A0C03, 0x7E11, 0x4C0B, 0x8A, 0x55, 0x10, 0x20, 0x30, 0x40, 0x50, 0x63);
// clang-format on

class GraphBuilderTest : public testing::Test {
 protected:
  // The fixture keeps its own reference on the manager for the whole test, paired with the Release
  // in the destructor.
  GraphBuilderTest() : manager_(new ASPManager), builder_(&filters_) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    manager_->AddRef();
    // The row that cannot be created stands first, so a decoder search has to get past it to reach
    // mp3.
    filters_.audio_decoders = {Failing(L"vorbis"),
                               Decoder(L"mp3", Kind::kCompressed, Kind::kPcm)};
    // Present by default, so the "video is never played" case fails with a video decoder at hand.
    filters_.video_decoders = {Decoder(L"video", Kind::kVideo, Kind::kPcm)};
    filters_.renderers = {Renderer(L"speaker", Kind::kPcm)};
    device_errors_ =
        modularized_error::ErrorEventSource::GetInstance()->ConnectErrorHandler(
            [this](int, unsigned kind, unsigned, int) {
              // Other error kinds are left out, so the count speaks for missing devices alone.
              if (kind == modularized_error::kDeviceError)
                ++device_errors_seen_;
            });
  }
  // The handler captures this fixture, so it is cut off first. The builder is reset before the
  // manager's release and CoUninitialize, so that what it holds goes while both are still there.
  ~GraphBuilderTest() override {
    device_errors_.disconnect();
    builder_.Reset();
    manager_->Release();
    CoUninitialize();
  }

  // Splitter rows as the library orders them: two that do not take the
  // file, then the one that does.
  void SplitterFor(const GUID& file, std::vector<Kind> outputs) {
    filters_.splitters = {Failing(L"mpeg"), Splitter(L"mkv", kOtherFile, {}),
                          Splitter(L"split", file, std::move(outputs))};
  }

  // Builds from a fresh source and checks the ownership rules on the way: a graph comes back
  // exactly when the build succeeded, it is the one the builder keeps, and after a failure the
  // builder keeps none. Releasing the returned reference leaves the builder's own, so tests can go
  // on using builder_.graph().
  HRESULT Build(const GUID& file, bool with_manager = true) {
    IBaseFilter* source = CreateSource(file);
    IFilterGraph* graph = nullptr;
    HRESULT hr = builder_.BuildPlaybackGraph(
        source, with_manager ? manager_ : nullptr, &graph);
    source->Release();
    EXPECT_EQ(SUCCEEDED(hr), graph != nullptr);
    if (graph) {
      EXPECT_EQ(builder_.graph(), graph);
      graph->Release();
    } else {
      EXPECT_EQ(nullptr, builder_.graph());
    }
    return hr;
  }

  std::wstring Down(const std::wstring& name, int index = 0) {
    return DownstreamOf(builder_.graph(), name, index);
  }
  Names InGraph() { return FilterNames(builder_.graph()); }

  // Declared first, so it is constructed before and destroyed after the other members: singletons
  // they use find a live at-exit manager throughout.
  ScopedLibraryActivation library_;
  ASPManager* const manager_;
  // The builder is given a pointer to this object, so it must be declared before builder_. Lists
  // changed between two calls are seen by the next one.
  StubGraphFilters filters_;
  GraphBuilder builder_;
  boost::signals2::connection device_errors_;
  int device_errors_seen_ = 0;
};

TEST_F(GraphBuilderTest, PcmGoesThroughSignalProcessingWithoutDecoder) {
  SplitterFor(kWaveFile, {Kind::kPcm});
  ASSERT_EQ(S_OK, Build(kWaveFile));

  // FilterNames sorts, so this list shows which filters are present and not how they are linked;
  // the Down checks follow the chain.
  EXPECT_EQ((Names{L"ASP Filter", L"Audio Renderer 0", L"Media Splitter",
                   L"Source Filter"}),
            InGraph());
  EXPECT_EQ(L"Media Splitter", Down(L"Source Filter"));
  EXPECT_EQ(L"ASP Filter", Down(L"Media Splitter"));
  EXPECT_EQ(L"Audio Renderer 0", Down(L"ASP Filter"));
  EXPECT_EQ(L"split", LabelIn(builder_.graph(), L"Media Splitter"));
  // Rows are made only when reached: no decoder was asked for.
  EXPECT_EQ((Names{L"mpeg", L"mkv", L"split", L"speaker"}), filters_.log);
}

TEST_F(GraphBuilderTest, CompressedAudioGetsADecoderFirst) {
  SplitterFor(kMp3File, {Kind::kCompressed});
  ASSERT_EQ(S_OK, Build(kMp3File));
  EXPECT_EQ(L"Decoder", Down(L"Media Splitter"));
  // The vorbis row before it failed to create, which must not end the search.
  EXPECT_EQ(L"mp3", LabelIn(builder_.graph(), L"Decoder"));
  EXPECT_EQ(L"ASP Filter", Down(L"Decoder"));
  EXPECT_EQ(L"Audio Renderer 0", Down(L"ASP Filter"));
}

TEST_F(GraphBuilderTest, WithoutManagerTheRendererFollowsDirectly) {
  SplitterFor(kMp3File, {Kind::kCompressed});
  ASSERT_EQ(S_OK, Build(kMp3File, false));
  // This direct link shows that no signal processing filter was put between the two.
  EXPECT_EQ(L"Audio Renderer 0", Down(L"Decoder"));
  EXPECT_EQ(L"", LabelIn(builder_.graph(), L"ASP Filter"));
}

// In the first round both rows refuse the source. In the second, detection is switched off where a
// filter answers IMediaTypeDetecting: strict then accepts, while plain does not answer it and
// refuses again.
TEST_F(GraphBuilderTest, SecondRoundSwitchesStrictDetectionOff) {
  StubSpec plain = Splitter(L"plain", kWaveFile, {Kind::kPcm});
  plain.strict = true;  // Refuses, and cannot be relaxed.
  StubSpec strict = Splitter(L"strict", kWaveFile, {Kind::kPcm});
  strict.strict = true;
  strict.detecting = true;
  filters_.splitters = {plain, strict};
  ASSERT_EQ(S_OK, Build(kWaveFile));
  EXPECT_EQ(L"strict", LabelIn(builder_.graph(), L"Media Splitter"));
  // Both rows are asked for once in each round, which gives four entries before the renderer's.
  EXPECT_EQ((Names{L"plain", L"strict", L"plain", L"strict", L"speaker"}),
            filters_.log);

  // No splitter in either round: the file type is unknown.
  filters_.splitters = {plain, Splitter(L"other", kOtherFile, {Kind::kPcm})};
  EXPECT_EQ(VFW_E_UNKNOWN_FILE_TYPE, Build(kWaveFile));
}

TEST_F(GraphBuilderTest, MidiGoesStraightToTheMidiRenderer) {
  filters_.midi_renderer = Renderer(L"midi", Kind::kMidi);
  // The mkv row accepts kOtherFile too but offers no output pin, so the MIDI link expected below
  // can only come from the split row.
  SplitterFor(kOtherFile, {Kind::kMidi, Kind::kPcm});
  ASSERT_EQ(S_OK, Build(kOtherFile));
  EXPECT_EQ(L"MIDI Renderer", Down(L"Media Splitter"));
  // The later audio pin is not looked at.
  EXPECT_EQ(L"", Down(L"Media Splitter", 1));
  // Neither an ASP filter nor an audio renderer was added for the MIDI stream.
  EXPECT_EQ((Names{L"MIDI Renderer", L"Media Splitter", L"Source Filter"}),
            InGraph());
}

TEST_F(GraphBuilderTest, TwoAudioStreamsMeetInTheStreamSelector) {
  filters_.stream_switcher.label = L"switch";
  // One PCM input for each decoded stream; the single output leads on to signal processing.
  filters_.stream_switcher.inputs = {Kind::kPcm, Kind::kPcm};
  filters_.stream_switcher.outputs = {Kind::kPcm};
  SplitterFor(kMp3File, {Kind::kCompressed, Kind::kCompressed});
  ASSERT_EQ(S_OK, Build(kMp3File));
  EXPECT_EQ(L"Decoder", Down(L"Media Splitter", 0));
  // Filter names are unique within a graph, so the second decoder goes by a numbered form of the
  // name.
  EXPECT_EQ(L"Decoder 0001", Down(L"Media Splitter", 1));
  EXPECT_EQ(L"Stream Selector", Down(L"Decoder"));
  EXPECT_EQ(L"Stream Selector", Down(L"Decoder 0001"));
  EXPECT_EQ(L"ASP Filter", Down(L"Stream Selector"));
  EXPECT_EQ(L"Audio Renderer 0", Down(L"ASP Filter"));
}

TEST_F(GraphBuilderTest, FailuresReleaseTheGraph) {
  struct Case {
    const char* what;
    std::vector<Kind> outputs;
    bool with_decoders;
    HRESULT expected;
  } cases[] = {
      {"three audio streams",
       {Kind::kPcm, Kind::kPcm, Kind::kPcm},
       true,
       VFW_E_UNSUPPORTED_AUDIO},
      {"video is never played", {Kind::kVideo, Kind::kPcm}, true, E_FAIL},
      {"video without a decoder", {Kind::kVideo}, false, E_FAIL},
      {"compressed without a decoder",
       {Kind::kCompressed},
       false,
       VFW_E_UNKNOWN_FILE_TYPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplitterFor(kMp3File, c.outputs);
    // The lists are not filled again, so the cases without decoders have to stay behind those that
    // need them.
    if (!c.with_decoders) {
      filters_.audio_decoders.clear();
      filters_.video_decoders.clear();
    }
    // Build also checks that neither the caller nor the builder is left with a graph.
    EXPECT_EQ(c.expected, Build(kMp3File));
  }
  // The speaker row could be created in every case, so none of these failures may be blamed on a
  // device.
  EXPECT_EQ(0, device_errors_seen_);
}

TEST_F(GraphBuilderTest, RenderersTriedInOrderAndMissingDeviceReported) {
  SplitterFor(kWaveFile, {Kind::kPcm});
  // One row fails to create, one is created but refuses PCM, and the third takes it.
  filters_.renderers = {Failing(L"gone"), Renderer(L"screen", Kind::kVideo),
                        Renderer(L"speaker", Kind::kPcm)};
  ASSERT_EQ(S_OK, Build(kWaveFile));
  EXPECT_EQ(L"speaker", LabelIn(builder_.graph(), L"Audio Renderer 0"));
  // A refusing renderer made a renderer: no device error.
  EXPECT_EQ(0, device_errors_seen_);

  filters_.renderers = {Failing(L"gone")};
  EXPECT_TRUE(FAILED(Build(kWaveFile)));
  // The first build left the count at 0, so this one report belongs to the second.
  EXPECT_EQ(1, device_errors_seen_);
}

TEST_F(GraphBuilderTest, NoDeviceIsNotAnUnknownFileType) {
  filters_.renderers = {Failing(L"gone")};
  for (Kind kind : {Kind::kPcm, Kind::kCompressed}) {
    SCOPED_TRACE(kind == Kind::kPcm ? "pcm" : "compressed");
    // Reset for each kind, because the check below asks for exactly one report per build.
    device_errors_seen_ = 0;
    SplitterFor(kWaveFile, {kind});
    const HRESULT hr = Build(kWaveFile);
    EXPECT_TRUE(FAILED(hr));
    // Compressed audio without a decoder does give this code (see FailuresReleaseTheGraph); here a
    // decoder is found and only the device is missing, so the two causes must stay apart.
    EXPECT_NE(VFW_E_UNKNOWN_FILE_TYPE, hr);
    EXPECT_EQ(1, device_errors_seen_);
  }
}

TEST_F(GraphBuilderTest, RebuildAudioRendererAfterDeviceChange) {
  bool missing = false;
  // No graph has been built yet.
  EXPECT_EQ(E_POINTER, builder_.RebuildAudioRenderer(&missing));

  SplitterFor(kWaveFile, {Kind::kPcm});
  ASSERT_EQ(S_OK, Build(kWaveFile));
  // Swapping the list under a finished graph plays the part of the device change.
  filters_.renderers = {Failing(L"old"), Renderer(L"headphones", Kind::kPcm)};
  ASSERT_EQ(S_OK, builder_.RebuildAudioRenderer(&missing));
  EXPECT_FALSE(missing);
  EXPECT_EQ(L"headphones", LabelIn(builder_.graph(), L"Audio Renderer 0"));
  EXPECT_EQ(L"Audio Renderer 0", Down(L"ASP Filter"));

  filters_.renderers = {Failing(L"none")};
  EXPECT_EQ(E_FAIL, builder_.RebuildAudioRenderer(&missing));
  EXPECT_TRUE(missing);
  // The old renderer does not stay linked when no new one can be made: the ASP filter's output
  // ends up unconnected.
  EXPECT_EQ(L"", Down(L"ASP Filter"));
}

TEST_F(GraphBuilderTest, InsertAudioProcessingReplacesTheOldChain) {
  // Without a graph there is no chain to replace.
  EXPECT_EQ(E_UNEXPECTED, builder_.InsertAudioProcessingFilters(manager_));
  filters_.channel_select = Decoder(L"channels", Kind::kPcm, Kind::kPcm);
  SplitterFor(kWaveFile, {Kind::kPcm});
  ASSERT_EQ(S_OK, Build(kWaveFile));

  // The built chain ran from splitter to ASP filter to renderer; the new one has the channel
  // selector in front of the ASP filter.
  ASSERT_EQ(S_OK, builder_.InsertAudioProcessingFilters(manager_));
  EXPECT_EQ(L"Audio Channel Selector", Down(L"Media Splitter"));
  EXPECT_EQ(L"ASP Filter", Down(L"Audio Channel Selector"));
  EXPECT_EQ(L"Audio Renderer 0", Down(L"ASP Filter"));
  // A filter left over from the old chain would show up here as an additional name.
  EXPECT_EQ((Names{L"ASP Filter", L"Audio Channel Selector",
                   L"Audio Renderer 0", L"Media Splitter", L"Source Filter"}),
            InGraph());
}

TEST_F(GraphBuilderTest, DecodingGraphEndsInTheSink) {
  SplitterFor(kMp3File, {Kind::kVideo, Kind::kCompressed});
  IBaseFilter* source = CreateSource(kMp3File);
  // The sink takes PCM only, so the compressed stream still needs a decoder in front of it.
  IBaseFilter* sink = StubFilter::Create(Renderer(L"sink", Kind::kPcm));
  ASSERT_EQ(S_OK, builder_.BuildDecodingGraph(source, sink));
  // Unlike in playback, a video stream is passed over here and does not fail the build.
  EXPECT_EQ(L"", Down(L"Media Splitter", 0));
  EXPECT_EQ(L"Decoder", Down(L"Media Splitter", 1));
  EXPECT_EQ(L"Decoded Sink Renderer", Down(L"Decoder"));

  // Without audio there is nothing to decode, and that is no failure.
  SplitterFor(kMp3File, {Kind::kVideo});
  // The source has a single output pin, so it can be linked again only once the first graph's
  // connection is gone.
  ASSERT_EQ(S_OK, builder_.BuildDecodingGraph(source, sink));
  // The sink is not left in the graph when nothing feeds it.
  EXPECT_EQ((Names{L"Media Splitter", L"Source Filter"}), InGraph());

  EXPECT_EQ(E_POINTER, builder_.BuildDecodingGraph(source, nullptr));
  source->Release();
  sink->Release();
}

TEST_F(GraphBuilderTest, LookUpsNeedTheirFilters) {
  IAMStreamSelect* selector = nullptr;
  // The code tells the two cases apart: E_UNEXPECTED means no graph at all, VFW_E_NOT_FOUND a
  // graph without such a filter.
  EXPECT_EQ(E_UNEXPECTED, builder_.FindStreamSelector(&selector));
  EXPECT_FALSE(builder_.HasVideoRenderer());
  SplitterFor(kWaveFile, {Kind::kPcm});
  ASSERT_EQ(S_OK, Build(kWaveFile));
  EXPECT_EQ(VFW_E_NOT_FOUND, builder_.FindStreamSelector(&selector));
  IChannelSelect* channels = nullptr;
  EXPECT_EQ(VFW_E_NOT_FOUND, builder_.FindChannelSelect(&channels));
  IGetAudioInfo* info = nullptr;
  // A splitter is in the graph this time, but the stub yields no audio info, and the out pointer
  // must stay null.
  EXPECT_EQ(E_FAIL, builder_.GetSplitterAudioInfo(&info));
  EXPECT_EQ(nullptr, info);
  EXPECT_FALSE(builder_.HasVideoRenderer());
  // The index in the name is 0 here, the form the other tests look up.
  EXPECT_EQ(L"Audio Renderer 0", MakeRendererName(L"Audio"));
}

}  // namespace
}  // namespace graph_test
