// The stream switcher behind two Vorbis decoders of a Matroska file with two
// audio tracks, in a graph paced by a clock the test moves: the selected
// track plays, the other waits at the playback position, and a switch
// continues with the other track from there.

#include "kestrel/media/simple_stream_switcher.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/media/matroska_fixtures_test_util.h"
#include "kestrel/media/matroska_splitter.h"
#include "kestrel/media/media_source.h"
#include "kestrel/media/splitter_chain_test_util.h"
#include "kestrel/media/vorbis_decode_filter.h"

namespace {

using dshow_test::FindPin;
using dshow_test::ManualClock;
using dshow_test::RecordingRenderer;
using dshow_test::TestGraph;
using Event = RecordingRenderer::Event;

// The query adds a reference that the caller must release; TearDown does so for the filters kept
// in the fixture.
IBaseFilter* FilterOf(IUnknown* object) {
  IBaseFilter* filter = nullptr;
  object->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter));
  return filter;
}

// Where `piece` lies in `reference` (in samples), searched around `near`;
// -1 when it is nowhere within 1 LSB.
long FindPiece(const std::vector<int16_t>& reference,
               const std::vector<int16_t>& piece,
               long near,
               long span) {
  // At most the first 2000 values are compared, so a match says nothing about the rest of a longer
  // piece. An empty piece matches at the first place tried.
  const size_t length = std::min<size_t>(piece.size(), 2000);
  // Steps of 2 keep left and right channels aligned in the interleaved samples, provided near and
  // span are even.
  for (long at = std::max(0L, near - span); at <= near + span; at += 2) {
    if (at + length > reference.size())
      break;
    bool match = true;
    for (size_t i = 0; i < length && match; ++i)
      match = std::abs(reference[at + i] - piece[i]) <= 1;
    if (match)
      return at;
  }
  return -1;
}

// Builds the whole graph anew for each test. SetUp may stop halfway, by a skip or a failed
// assertion, and TearDown still runs, so every pointer that SetUp fills starts as null.
class StreamSwitcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = MkvFixturePath(MkvKind::kTwoTracks);
    if (path_.empty())
      GTEST_SKIP() << "sox, oggenc and mkvmerge are needed for the fixtures";
    const std::wstring wide(path_.begin(), path_.end());
    ASSERT_EQ(S_OK, CreateMediaSourceForPath(wide.c_str(), &source_));
    HRESULT hr = S_OK;
    splitter_ = FilterOf(CreateMatroskaSplitter(nullptr, &hr));
    for (IBaseFilter*& decoder : decoders_)
      decoder = FilterOf(CreateVorbisDecodeFilter(nullptr, &hr));
    switcher_ = new SimpleStreamSwitcher(&hr);
    ASSERT_EQ(S_OK, hr);
    // The test's own reference, returned by NonDelegatingRelease in TearDown; the destructor is
    // private, so the object cannot simply be deleted.
    switcher_->NonDelegatingAddRef();
    recorder_ = RecordingRenderer::CreateForAnyAudio();

    graph_.Add(source_, L"Source Filter");
    graph_.Add(splitter_, L"Media Splitter");
    graph_.Add(decoders_[0], L"Decoder 1");
    graph_.Add(decoders_[1], L"Decoder 2");
    graph_.Add(switcher_, L"Stream Selector");
    graph_.Add(recorder_, L"Renderer");
    ASSERT_EQ(S_OK, graph_.Connect(FindPin(source_, PINDIR_OUTPUT),
                                   FindPin(splitter_, PINDIR_INPUT)));
    std::vector<IPin*> tracks = OutputPins(splitter_);
    ASSERT_EQ(2u, tracks.size());
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(S_OK,
                graph_.Connect(tracks[i], FindPin(decoders_[i], PINDIR_INPUT)));
      ASSERT_EQ(S_OK, graph_.Connect(FindPin(decoders_[i], PINDIR_OUTPUT),
                                     switcher_->input(i)));
    }
    // Comes after both inputs, because the output pin takes its media types and its allocator from
    // the selected input's connection.
    ASSERT_EQ(S_OK, graph_.Connect(switcher_->output(), recorder_->InputPin()));
    IMediaFilter* media_filter = nullptr;
    ASSERT_EQ(S_OK,
              graph_.graph()->QueryInterface(
                  IID_IMediaFilter, reinterpret_cast<void**>(&media_filter)));
    media_filter->SetSyncSource(clock_);
    media_filter->Release();
  }

  void TearDown() override {
    // Streaming ends before any filter is released, so no delivery thread still uses one.
    graph_.Stop();
    for (IBaseFilter* filter :
         {source_, splitter_, decoders_[0], decoders_[1]}) {
      if (filter)
        filter->Release();
    }
    if (recorder_)
      recorder_->Release();
    if (switcher_)
      switcher_->NonDelegatingRelease();
    // Needs no null test: the clock is made by its member initializer, even when SetUp skips.
    clock_->Release();
  }

  // Moves the clock and waits until the recorder has played up to it.
  void PlayUntil(REFERENCE_TIME time) {
    // A failed assertion here leaves only this helper, not the test that called it.
    clock_->SetTime(time);
    ASSERT_TRUE(recorder_->WaitFor([time](const std::vector<Event>& events) {
      for (const Event& event : events) {
        // Sample ends rarely fall exactly on the target, so 30 ms of slack is allowed: for
        // 20000000 a sample ending at 19700000 or later will do.
        if (event.kind == Event::kSample && event.stop >= time - 300000)
          return true;
      }
      return false;
    }));
  }

  std::string path_;
  TestGraph graph_;
  ManualClock* clock_ = new ManualClock;
  IBaseFilter* source_ = nullptr;
  IBaseFilter* splitter_ = nullptr;
  IBaseFilter* decoders_[2] = {nullptr, nullptr};
  SimpleStreamSwitcher* switcher_ = nullptr;
  RecordingRenderer* recorder_ = nullptr;
};

TEST_F(StreamSwitcherTest, SwitchesToTheOtherTrackWhilePlaying) {
  // Each track decoded by itself serves as the reference that the graph's output is searched in.
  const VorbisPcm first =
      DecodeOggAlone(OggFixturePath(MkvKind::kTwoTracks, 1));
  const VorbisPcm second =
      DecodeOggAlone(OggFixturePath(MkvKind::kTwoTracks, 2));
  DWORD count = 0;
  EXPECT_EQ(S_OK, switcher_->Count(&count));
  EXPECT_EQ(2u, count);
  EXPECT_EQ(E_NOTIMPL, switcher_->Info(0, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr));

  ASSERT_TRUE(SUCCEEDED(graph_.Run()));
  PlayUntil(20000000);  // 2 s of the first track.
  {
    // What played so far is the first track from its start.
    std::vector<uint8_t> bytes = recorder_->Bytes();
    std::vector<int16_t> played(bytes.size() / 2);
    memcpy(played.data(), bytes.data(), played.size() * 2);
    // With near and span both 0 only the very beginning is tried, so a late or shifted start gives
    // -1.
    EXPECT_EQ(0, FindPiece(first.samples, played, 0, 0));
  }

  ASSERT_EQ(S_OK, switcher_->Enable(1, AMSTREAMSELECTENABLE_ENABLE));
  EXPECT_EQ(1, switcher_->selected());
  // At 100 s on the clock every remaining sample is due, and the graph can run to its end without
  // further steps.
  clock_->SetTime(1000000000);
  ASSERT_TRUE(graph_.WaitForCompletion());

  // After the switch's flush: the second track, from about where the first
  // one stood, with a discontinuity, to its end.
  const std::vector<Event> events = recorder_->Events();
  size_t flush = 0;
  // Keeps the index of the last flush. It stays 0 when there was none, which the assertion below
  // catches.
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind == Event::kBeginFlush)
      flush = i;
  }
  ASSERT_GT(flush, 0u);
  size_t first_after = flush;
  while (first_after < events.size() &&
         events[first_after].kind != Event::kSample) {
    ++first_after;
  }
  ASSERT_LT(first_after, events.size());
  EXPECT_TRUE(events[first_after].discontinuity);
  // Half a second either way: the first sample must start between 15000000 and 25000000.
  EXPECT_NEAR(20000000, events[first_after].start, 5000000);

  std::vector<uint8_t> bytes = recorder_->Bytes();
  std::vector<int16_t> after(bytes.size() / 2);
  memcpy(after.data(), bytes.data(), after.size() * 2);
  // A start of 20000000 is 88200 frames at 44100 Hz, thus index 176400 with two channels. Doubling
  // after the division keeps the index even, as FindPiece needs.
  const long near =
      static_cast<long>(events[first_after].start * 44100 / 10000000 * 2);
  // The span of 88200 values searches one second to each side.
  const long at = FindPiece(second.samples, after, near, 2 * 44100);
  ASSERT_GE(at, 0) << "the samples after the switch are not the second track";
  // FindPiece compared only the beginning, so the length shows that playback went on to the end of
  // the second track.
  EXPECT_GE(at + after.size(), second.samples.size());
}

// Both tracks run out here, but the input that is not selected swallows its end; a count of 2
// would mean that it leaked through.
TEST_F(StreamSwitcherTest, OnlyTheSelectedTracksEndIsPassedOn) {
  ASSERT_TRUE(SUCCEEDED(graph_.Run()));
  clock_->SetTime(1000000000);
  ASSERT_TRUE(graph_.WaitForCompletion());
  EXPECT_EQ(1, recorder_->Count(Event::kEndOfStream));
}

}  // namespace
