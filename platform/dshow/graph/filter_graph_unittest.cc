// The filter graph manager with small interface-only test filters: names,
// enumeration, connections, state changes, clock choice, events, seeking
// and the audio renderer's volume.

#include <algorithm>
#include <thread>

#include "dshow_filters/test_filters.h"
#include "gtest/gtest.h"
#include "platform/dshow/dshow.h"
#include "platform/dshow/graph/com_ref.h"
#include "platform/dshow/graph/graph_test_util.h"
#include "platform/kernel.h"
#include "support/no_hang.h"

namespace platform {
namespace dshow {
namespace {

using test::CallLog;
using test::TestFilter;
using Strings = std::vector<std::string>;

// Drives the filter graph through its COM interfaces with small filters that write the calls they
// receive into a shared log, then checks that log, the return codes and the filters' own state.
// SetUp creates a fresh graph for each test. BuildChain connects a source, a transform and a
// renderer and empties the log, so that a later Take returns what the test itself caused. Because
// taking the log empties it, the order of the Take calls within a test matters. Tests whose result
// depends on the time use a manual clock or generous bounds.
class FilterGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The threads that tests start do not initialize COM themselves: they count as part of this
    // multithreaded apartment and may use the same interface pointers.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_EQ(S_OK,
              CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IGraphBuilder,
                               reinterpret_cast<void**>(graph_.Receive())));
    control_ = ComRef<IMediaControl>::Query(graph_.get(), IID_IMediaControl);
    events_ = ComRef<IMediaEventEx>::Query(graph_.get(), IID_IMediaEventEx);
    seeking_ = ComRef<IMediaSeeking>::Query(graph_.get(), IID_IMediaSeeking);
    ASSERT_TRUE(control_ && events_ && seeking_);
  }
  // Every reference to the graph has to go before CoUninitialize. The test filters are plain
  // members and are released later, when the fixture is destroyed.
  void TearDown() override {
    control_.Reset();
    events_.Reset();
    seeking_.Reset();
    graph_.Reset();
    CoUninitialize();
  }

  ComRef<TestFilter> Make(const std::string& name,
                          TestFilter::Options options) {
    return TestFilter::Create(name, &log_, options);
  }

  // source -> transform -> renderer, connected through the graph.
  void BuildChain(TestFilter::Options renderer_options = {}) {
    // The braces give the number of input pins, then of output pins.
    source_ = Make("source", {0, 1});
    transform_ = Make("transform", {1, 1});
    // The caller's options choose features such as seeking or a clock; the pin counts are fixed
    // here because the chain needs a pure renderer.
    renderer_options.inputs = 1;
    renderer_options.outputs = 0;
    renderer_ = Make("renderer", renderer_options);
    // Added in an order unlike the stream's, so ordering is the graph's work.
    ASSERT_EQ(S_OK, graph_->AddFilter(transform_->filter(), L"transform"));
    ASSERT_EQ(S_OK, graph_->AddFilter(source_->filter(), L"source"));
    ASSERT_EQ(S_OK, graph_->AddFilter(renderer_->filter(), L"renderer"));
    ASSERT_EQ(S_OK, graph_->ConnectDirect(source_->output(),
                                          transform_->input(), nullptr));
    ASSERT_EQ(S_OK, graph_->ConnectDirect(transform_->output(),
                                          renderer_->input(), nullptr));
    // Drops the entries made by adding and connecting, so tests can compare the whole log with
    // what they expect.
    log_.Take();
  }

  // Only the entries of one kind ("Pause", "Run", ...).
  Strings Calls(const std::string& kind) {
    Strings found;
    // Take empties the log, so entries of other kinds are gone after this call too.
    for (const std::string& entry : log_.Take()) {
      // Compares the end of the entry: "renderer:Stop" matches "Stop". The strict size test asks
      // for something in front of the kind.
      if (entry.size() > kind.size() &&
          entry.compare(entry.size() - kind.size(), kind.size(), kind) == 0)
        found.push_back(entry);
    }
    return found;
  }

  // Returns the event's code, or 0 when none came within the timeout; param2 is then left as it
  // was.
  LONG NextEvent(LONG timeout_ms, LONG_PTR* param2 = nullptr) {
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    if (events_->GetEvent(&code, &p1, &p2, timeout_ms) != S_OK)
      return 0;
    // The parameters are freed before p2 is handed out, so param2 suits plain numbers, not strings
    // or interfaces that the event owned.
    events_->FreeEventParams(code, p1, p2);
    if (param2)
      *param2 = p2;
    return code;
  }

  // Declared before the filters, which hold its address: members are destroyed in reverse order,
  // so the log outlives them.
  CallLog log_;
  ComRef<IGraphBuilder> graph_;
  ComRef<IMediaControl> control_;
  ComRef<IMediaEventEx> events_;
  ComRef<IMediaSeeking> seeking_;
  ComRef<TestFilter> source_, transform_, renderer_;
};

TEST_F(FilterGraphTest, AddFilterGivesUniqueNamesAndJoinsTheFilter) {
  // Longer than a FILTER_INFO name can hold: 128 characters with the terminator, so 127 of the 200
  // remain.
  const std::wstring long_name(200, L'x');
  // The cases share one graph and depend on their order. The first "Decoder" takes the plain name,
  // so the next two get 0001 and 0002. With no name the number stands alone and counts as no
  // duplicate, hence S_OK.
  struct Case {
    const wchar_t* wanted;
    HRESULT hr;
    std::wstring name;
  } cases[] = {
      {L"Decoder", S_OK, L"Decoder"},
      {L"Decoder", VFW_S_DUPLICATE_NAME, L"Decoder 0001"},
      {L"Decoder", VFW_S_DUPLICATE_NAME, L"Decoder 0002"},
      {nullptr, S_OK, L"0001"},
      {long_name.c_str(), S_OK, std::wstring(127, L'x')},
  };
  std::vector<ComRef<TestFilter>> filters;
  for (const Case& c : cases) {
    filters.push_back(Make("f", {}));
    TestFilter* filter = filters.back().get();
    EXPECT_EQ(c.hr, graph_->AddFilter(filter->filter(), c.wanted));
    EXPECT_EQ(c.name, filter->graph_name());
    // The filter stored the IFilterGraph pointer it was given on joining, so the graph is queried
    // for that same interface before comparing.
    EXPECT_EQ(ComRef<IFilterGraph>::Query(graph_.get(), IID_IFilterGraph).get(),
              filter->graph());
    ComRef<IBaseFilter> found;
    ASSERT_EQ(S_OK, graph_->FindFilterByName(c.name.c_str(), found.Receive()));
    EXPECT_EQ(filter->filter(), found.get());
  }
  // The same filter twice is refused, and nothing is found by a wrong name.
  EXPECT_EQ(E_INVALIDARG, graph_->AddFilter(filters[0]->filter(), L"other"));
  ComRef<IBaseFilter> found;
  // The lookup is case-sensitive: "Decoder" is in the graph, "decoder" is not.
  EXPECT_EQ(VFW_E_NOT_FOUND,
            graph_->FindFilterByName(L"decoder", found.Receive()));
  EXPECT_EQ(E_POINTER, graph_->AddFilter(nullptr, L"x"));
}

TEST_F(FilterGraphTest, EnumFiltersListsInOrderAndNoticesChanges) {
  ComRef<TestFilter> a = Make("a", {}), b = Make("b", {}), c = Make("c", {});
  graph_->AddFilter(a->filter(), L"a");
  graph_->AddFilter(b->filter(), L"b");
  ComRef<IEnumFilters> filters;
  ASSERT_EQ(S_OK, graph_->EnumFilters(filters.Receive()));
  IBaseFilter* got[3] = {};
  ULONG fetched = 0;
  // Three were asked for and two exist: S_FALSE still delivers those two, each with a reference
  // that the caller must release.
  EXPECT_EQ(S_FALSE, filters->Next(3, got, &fetched));
  ASSERT_EQ(2u, fetched);
  EXPECT_EQ(a->filter(), got[0]);
  EXPECT_EQ(b->filter(), got[1]);
  got[0]->Release();
  got[1]->Release();

  ComRef<IEnumFilters> clone;
  // Cloned before the third filter is added, so the clone goes out of date together with the
  // original.
  ASSERT_EQ(S_OK, filters->Clone(clone.Receive()));
  graph_->AddFilter(c->filter(), L"c");
  EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, filters->Next(1, got, &fetched));
  EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, clone->Skip(1));
  // Reset takes up the changed list and starts at its front; skipping a and b then leaves c.
  ASSERT_EQ(S_OK, filters->Reset());
  EXPECT_EQ(S_OK, filters->Skip(2));
  // The count may be null when a single item is asked for.
  ASSERT_EQ(S_OK, filters->Next(1, got, nullptr));
  EXPECT_EQ(c->filter(), got[0]);
  got[0]->Release();
}

TEST_F(FilterGraphTest, ConnectDirectChecksThePinsAndTheirFilters) {
  BuildChain();
  // Has the right pins but is not added to the graph, which is what the first check refuses.
  ComRef<TestFilter> outsider = Make("outsider", {1, 1});
  EXPECT_EQ(
      VFW_E_NOT_IN_GRAPH,
      graph_->ConnectDirect(outsider->output(), renderer_->input(), nullptr));
  // renderer's input is downstream of source: connecting the transform's
  // output back to a filter upstream of it would make a loop.
  ComRef<TestFilter> mixer = Make("mixer", {2, 1});
  graph_->AddFilter(mixer->filter(), L"mixer");
  // Disconnect breaks just the pin it is given, so both ends of the connection need their own
  // call.
  ASSERT_EQ(S_OK, graph_->Disconnect(transform_->output()));
  ASSERT_EQ(S_OK, graph_->Disconnect(renderer_->input()));
  ASSERT_EQ(S_OK, graph_->ConnectDirect(transform_->output(), mixer->pin(0),
                                        nullptr));
  // Transform already feeds mixer, so this connection would lead the stream back to where it came
  // from.
  EXPECT_EQ(
      VFW_E_CIRCULAR_GRAPH,
      graph_->ConnectDirect(mixer->output(), transform_->input(), nullptr));
  // Pin 1 of the mixer is free; it is the transform's output, still connected to pin 0, that
  // causes the refusal.
  EXPECT_EQ(
      VFW_E_ALREADY_CONNECTED,
      graph_->ConnectDirect(transform_->output(), mixer->pin(1), nullptr));
  EXPECT_EQ(E_POINTER, graph_->ConnectDirect(nullptr, mixer->pin(1), nullptr));
  // Reconnect breaks and remakes one connection.
  log_.Take();
  // Given the input pin, the graph finds the output at the other end, and the new connection is
  // made from that output.
  EXPECT_EQ(S_OK, graph_->Reconnect(mixer->pin(0)));
  EXPECT_EQ((Strings{"transform:transform.out0:Disconnect",
                     "mixer:mixer.in0:Disconnect",
                     "transform:transform.out0:Connect"}),
            log_.Take());
}

TEST_F(FilterGraphTest, RemoveFilterDisconnectsBothSidesAndLeaves) {
  BuildChain();
  EXPECT_EQ(S_OK, graph_->RemoveFilter(transform_->filter()));
  Strings entries = log_.Take();
  // Both connections of the transform are broken at both ends, which makes four disconnects before
  // it leaves. Their order is not checked.
  for (const char* expected :
       {"source:source.out0:Disconnect", "transform:transform.in0:Disconnect",
        "renderer:renderer.in0:Disconnect",
        "transform:transform.out0:Disconnect", "transform:Leave"}) {
    EXPECT_NE(entries.end(),
              std::find(entries.begin(), entries.end(), expected))
        << expected;
  }
  EXPECT_EQ(nullptr, transform_->graph());
  // The one reference left is transform_ itself.
  EXPECT_EQ(1u, transform_->references());  // The graph let it go.
  ComRef<IBaseFilter> found;
  EXPECT_EQ(VFW_E_NOT_FOUND,
            graph_->FindFilterByName(L"transform", found.Receive()));
  EXPECT_EQ(VFW_E_NOT_FOUND, graph_->RemoveFilter(transform_->filter()));
}

TEST_F(FilterGraphTest, StateChangesGoFromRenderersUpstream) {
  BuildChain();
  const Strings downstream_first = {"renderer", "transform", "source"};
  // Builds the expected log for one call: "Run" gives renderer:Run, transform:Run, source:Run.
  auto with = [&](const std::string& call) {
    Strings expected;
    for (const std::string& name : downstream_first)
      expected.push_back(name + ":" + call);
    return expected;
  };
  REFERENCE_TIME before = 0;
  ComRef<IReferenceClock> clock;

  // Run from stopped pauses every filter first, then runs them all with one
  // start time, taken from the graph's clock.
  EXPECT_EQ(S_OK, control_->Run());
  Strings entries = log_.Take();
  // With three filters, the first three entries must be the pauses and whatever follows must be
  // the runs.
  Strings pauses(entries.begin(), entries.begin() + 3);
  Strings runs(entries.begin() + 3, entries.end());
  EXPECT_EQ(with("Pause"), pauses);
  EXPECT_EQ(with("Run"), runs);
  ComRef<IMediaFilter> media_filter =
      ComRef<IMediaFilter>::Query(graph_.get(), IID_IMediaFilter);
  ASSERT_EQ(S_OK, media_filter->GetSyncSource(clock.Receive()));
  ASSERT_TRUE(clock);
  clock->GetTime(&before);
  // A shared start time keeps the streams in step; filters started at different times would drift
  // apart by the difference.
  EXPECT_EQ(source_->run_start(), renderer_->run_start());
  // The start may lie a little ahead of the clock to give filters time to get going. One UNITS, a
  // second, is a loose upper bound.
  EXPECT_LE(renderer_->run_start(), before + UNITS);
  OAFilterState state = -1;
  EXPECT_EQ(S_OK, control_->GetState(0, &state));
  EXPECT_EQ(State_Running, state);

  EXPECT_EQ(S_OK, control_->Pause());
  EXPECT_EQ(with("Pause"), log_.Take());
  EXPECT_EQ(S_OK, control_->Stop());
  // Filtered by kind, so this checks the order of the stops whatever else stopping logs.
  EXPECT_EQ(with("Stop"), Calls("Stop"));
  EXPECT_EQ(S_OK, control_->GetState(0, &state));
  EXPECT_EQ(State_Stopped, state);
  EXPECT_EQ(State_Stopped, source_->state());
}

TEST_F(FilterGraphTest, GetStateReportsACueingRendererUntilItCues) {
  TestFilter::Options renderer;
  // Makes the renderer's pause incomplete until Cue is called, like a real renderer waiting for
  // its first sample.
  renderer.needs_cue = true;
  BuildChain(renderer);
  // S_FALSE is a success code: the pause was accepted but has not finished.
  EXPECT_EQ(S_FALSE, control_->Pause());
  OAFilterState state = -1;
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(VFW_S_STATE_INTERMEDIATE, control_->GetState(50, &state));
  // Shows that GetState really waited. The bound is 45 ms rather than 50 to allow for timer
  // rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - started,
            std::chrono::milliseconds(45));
  // While the change is pending, the state reported is the one the graph is moving to.
  EXPECT_EQ(State_Paused, state);
  // Cue may come before or during the wait below; either way the infinite wait ends.
  std::thread cue([this] { renderer_->Cue(); });
  EXPECT_EQ(S_OK, control_->GetState(INFINITE, &state));
  EXPECT_EQ(State_Paused, state);
  cue.join();
}

TEST_F(FilterGraphTest, TakesTheRenderersClockElseTheSystemClock) {
  TestFilter::Options clocked;
  clocked.clock = true;
  BuildChain(clocked);
  ComRef<IMediaFilter> media_filter =
      ComRef<IMediaFilter>::Query(graph_.get(), IID_IMediaFilter);
  ASSERT_EQ(S_OK, control_->Pause());
  ComRef<IReferenceClock> clock;
  ASSERT_EQ(S_OK, media_filter->GetSyncSource(clock.Receive()));
  // Pointers to different interfaces of one object may differ. COM guarantees the same pointer
  // only for IUnknown, so identities are compared through it.
  ComRef<IUnknown> clock_identity =
      ComRef<IUnknown>::Query(clock.get(), IID_IUnknown);
  EXPECT_EQ(static_cast<IUnknown*>(renderer_->filter()), clock_identity.get());
  // The chosen clock is handed to every filter, including the renderer that supplies it.
  for (TestFilter* filter : {source_.get(), transform_.get(), renderer_.get()})
    EXPECT_EQ(clock.get(), filter->sync_source().get());
  // The graph is paused here, and its clock can be changed only while stopped.
  EXPECT_EQ(VFW_E_NOT_STOPPED, media_filter->SetSyncSource(nullptr));
  ASSERT_EQ(S_OK, control_->Stop());

  // Without the renderer the system clock is taken.
  clock.Reset();
  clock_identity.Reset();
  ASSERT_EQ(S_OK, graph_->RemoveFilter(renderer_->filter()));
  ASSERT_EQ(S_OK, control_->Pause());
  ASSERT_EQ(S_OK, media_filter->GetSyncSource(clock.Receive()));
  ASSERT_TRUE(clock);
  // The clock of a renderer that has left must not be used again.
  EXPECT_NE(static_cast<IUnknown*>(renderer_->filter()),
            ComRef<IUnknown>::Query(clock.get(), IID_IUnknown).get());
  EXPECT_EQ(clock.get(), source_->sync_source().get());
  ASSERT_EQ(S_OK, control_->Stop());
  // The renderer that held its own clock was given none when it left, so
  // it is not kept alive by itself.
  EXPECT_EQ(1u, renderer_->references());

  // An application's choice of no clock reaches every filter.
  ASSERT_EQ(S_OK, media_filter->SetSyncSource(nullptr));
  EXPECT_EQ(nullptr, source_->sync_source().get());
  ASSERT_EQ(S_OK, media_filter->GetSyncSource(clock.Receive()));
  // Having no clock is a valid setting: the call succeeds and returns null.
  EXPECT_FALSE(clock);
}

TEST_F(FilterGraphTest, OneCompletionOnceEveryRendererCompleted) {
  BuildChain();
  // A second, separate stream, so that the graph has two renderers to wait for.
  ComRef<TestFilter> second = Make("second", {1, 0});
  ComRef<TestFilter> split = Make("split", {0, 1});
  graph_->AddFilter(second->filter(), L"second");
  graph_->AddFilter(split->filter(), L"split");
  ASSERT_EQ(S_OK,
            graph_->ConnectDirect(split->output(), second->input(), nullptr));
  // Stopped: a stray completion is dropped.
  renderer_->NotifyEvent(EC_COMPLETE, S_OK, 0);
  EXPECT_EQ(0, NextEvent(0));

  ASSERT_EQ(S_OK, control_->Run());
  OAEVENT handle = 0;
  ASSERT_EQ(S_OK, events_->GetEventHandle(&handle));
  renderer_->NotifyEvent(
      EC_COMPLETE, S_OK,
      reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(renderer_.get())));
  // The second renderer is still playing, so the first completion is held back and the handle
  // stays unsignaled.
  EXPECT_EQ(WAIT_TIMEOUT,
            WaitForSingleObject(reinterpret_cast<HANDLE>(handle), 0));
  EXPECT_EQ(0, NextEvent(0));
  // Other events pass as they come.
  renderer_->NotifyEvent(EC_SNDDEV_OUT_ERROR, 1, 2);
  EXPECT_EQ(WAIT_OBJECT_0,
            WaitForSingleObject(reinterpret_cast<HANDLE>(handle), 0));
  EXPECT_EQ(EC_SNDDEV_OUT_ERROR, NextEvent(0));
  // Taking the last queued event resets the handle.
  EXPECT_EQ(WAIT_TIMEOUT,
            WaitForSingleObject(reinterpret_cast<HANDLE>(handle), 0));
  second->NotifyEvent(EC_COMPLETE, S_OK, 0);
  // Starts at -1 so that the 0 expected below must have been written by the event.
  LONG_PTR param2 = -1;
  EXPECT_EQ(EC_COMPLETE, NextEvent(0, &param2));
  // The graph sends its own completion, which does not carry the filter pointer that the first
  // renderer passed.
  EXPECT_EQ(0, param2);
  // A renderer repeating itself changes nothing.
  second->NotifyEvent(EC_COMPLETE, S_OK, 0);
  EXPECT_EQ(0, NextEvent(0));

  // Without default handling every renderer's completion comes through.
  ASSERT_EQ(S_OK, events_->CancelDefaultHandling(EC_COMPLETE));
  // The 7 marks this as the renderer's own event, passed on unchanged although this run's
  // completion was already sent.
  renderer_->NotifyEvent(EC_COMPLETE, S_OK, 7);
  EXPECT_EQ(EC_COMPLETE, NextEvent(0, &param2));
  EXPECT_EQ(7, param2);
  ASSERT_EQ(S_OK, events_->RestoreDefaultHandling(EC_COMPLETE));
}

TEST_F(FilterGraphTest, GetEventWaitsForAnEventFromAnotherThread) {
  BuildChain();
  ASSERT_EQ(S_OK, control_->Run());
  // The event may be raised before the wait starts or during it; GetEvent must return it in both
  // cases.
  std::thread notifier(
      [this] { renderer_->NotifyEvent(EC_ERRORABORT, E_FAIL, 0); });
  LONG code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  // The notifier's start may take a loaded machine seconds.
  EXPECT_EQ(S_OK, events_->GetEvent(&code, &p1, &p2, test_support::kNoHangMs));
  EXPECT_EQ(EC_ERRORABORT, code);
  // The parameter is as wide as a pointer, so it is cut back to an HRESULT before the comparison.
  EXPECT_EQ(E_FAIL, static_cast<HRESULT>(p1));
  notifier.join();
  EXPECT_EQ(E_ABORT, events_->GetEvent(&code, &p1, &p2, 10));
}

TEST_F(FilterGraphTest, NoNotifyDropsEventsButSignalsCompletion) {
  BuildChain();
  ASSERT_EQ(S_OK, control_->Run());
  // Queued first, so that switching notification off has something to drop.
  renderer_->NotifyEvent(EC_USERABORT, 0, 0);
  ASSERT_EQ(S_OK, events_->SetNotifyFlags(AM_MEDIAEVENT_NONOTIFY));
  OAEVENT handle = 0;
  events_->GetEventHandle(&handle);
  // The queued event went with the switch, and the handle was reset with it.
  EXPECT_EQ(WAIT_TIMEOUT,
            WaitForSingleObject(reinterpret_cast<HANDLE>(handle), 0));
  renderer_->NotifyEvent(EC_COMPLETE, S_OK, 0);
  // In this mode the handle signals the end of the stream, not a waiting event, so there is
  // nothing to fetch afterwards.
  EXPECT_EQ(WAIT_OBJECT_0,
            WaitForSingleObject(reinterpret_cast<HANDLE>(handle), 0));
  EXPECT_EQ(0, NextEvent(0));
  LONG flags = 0;
  EXPECT_EQ(S_OK, events_->GetNotifyFlags(&flags));
  EXPECT_EQ(AM_MEDIAEVENT_NONOTIFY, flags);
  // The one flag defined is AM_MEDIAEVENT_NONOTIFY, which is 1; other bits are refused.
  EXPECT_EQ(E_INVALIDARG, events_->SetNotifyFlags(2));
}

TEST_F(FilterGraphTest, SeekingGoesToTheRenderersAndMovesThePosition) {
  TestFilter::Options seekable;
  seekable.seeking = true;
  seekable.duration = 60 * UNITS;
  BuildChain(seekable);
  LONGLONG duration = 0;
  EXPECT_EQ(S_OK, seeking_->GetDuration(&duration));
  EXPECT_EQ(60 * UNITS, duration);
  // The test's clock: on the wall clock the position runs on while the test
  // thread stalls, and the relative seek below would land past its bounds.
  dshow_test::ManualClock* clock = dshow_test::UseManualClock(graph_.get());
  ASSERT_TRUE(clock);

  // Paused: the renderer is told, the graph stays paused and reports the
  // new position at once.
  ASSERT_EQ(S_OK, control_->Pause());
  log_.Take();
  LONGLONG position = 10 * UNITS;
  ASSERT_EQ(S_OK,
            seeking_->SetPositions(&position, AM_SEEKING_AbsolutePositioning,
                                   nullptr, AM_SEEKING_NoPositioning));
  // Times are logged in milliseconds, so 10 * UNITS reads 10000ms. A single entry also proves that
  // an already paused graph sends no further pauses.
  EXPECT_EQ((Strings{"renderer:Seek current=10000ms"}), log_.Take());
  LONGLONG current = 0;
  EXPECT_EQ(S_OK, seeking_->GetCurrentPosition(&current));
  EXPECT_EQ(10 * UNITS, current);

  // Running: paused around the seek, then run again; relative positions
  // arrive as absolute ones.
  ASSERT_EQ(S_OK, control_->Run());
  log_.Take();
  // Five seconds back from about 10 s gives about 5 s. ReturnTime makes the call replace -5 s with
  // that absolute position.
  position = -5 * UNITS;
  ASSERT_EQ(S_OK, seeking_->SetPositions(
                      &position,
                      AM_SEEKING_RelativePositioning | AM_SEEKING_ReturnTime,
                      nullptr, AM_SEEKING_NoPositioning));
  Strings entries = log_.Take();
  // The order is the point: the renderer is told the new position after all filters are paused and
  // before any runs again.
  ASSERT_EQ(7u, entries.size());  // 3 pauses, the seek, 3 runs.
  EXPECT_EQ("renderer:Pause", entries[0]);
  EXPECT_EQ("source:Pause", entries[2]);
  // Compares just the beginning, since the position may be some milliseconds past 5 s.
  EXPECT_EQ(0u, entries[3].find("renderer:Seek current=5"));
  EXPECT_EQ("renderer:Run", entries[4]);
  EXPECT_GE(position, 5 * UNITS);
  EXPECT_LT(position, 6 * UNITS);
  EXPECT_EQ(S_OK, seeking_->GetCurrentPosition(&current));
  EXPECT_GE(current, position);
  EXPECT_LT(current, 6 * UNITS);

  // Only the stop position: no pause, no flush.
  LONGLONG stop = 20 * UNITS;
  ASSERT_EQ(S_OK,
            seeking_->SetPositions(nullptr, AM_SEEKING_NoPositioning, &stop,
                                   AM_SEEKING_AbsolutePositioning));
  EXPECT_EQ((Strings{"renderer:Seek stop=20000ms"}), log_.Take());
  LONGLONG got_stop = 0;
  EXPECT_EQ(S_OK, seeking_->GetPositions(&current, &got_stop));
  // The graph keeps no stop position of its own: this value comes back from the renderer.
  EXPECT_EQ(20 * UNITS, got_stop);

  // Once the renderer completed, the position is the stop position.
  renderer_->NotifyEvent(EC_COMPLETE, S_OK, 0);
  EXPECT_EQ(S_OK, seeking_->GetCurrentPosition(&current));
  // The clock did not reach 20 s; completion alone moves the reported position to the stop.
  EXPECT_EQ(20 * UNITS, current);

  // Stopping keeps the position for the next run and tells the renderer.
  ASSERT_EQ(S_OK, control_->Stop());
  Strings after_stop = log_.Take();
  // The last entry, so the renderer is told the position after the filters were stopped.
  EXPECT_EQ("renderer:Seek current=20000ms", after_stop.back());
  EXPECT_EQ(S_OK, seeking_->GetCurrentPosition(&current));
  EXPECT_EQ(20 * UNITS, current);
}

// The renderers the graph asks are found again after every stop: pins
// reconnect only while stopped, even when connected without the graph.
TEST_F(FilterGraphTest, SeekingFollowsTheRenderersConnectedWhileStopped) {
  TestFilter::Options seekable;
  seekable.seeking = true;
  seekable.duration = 60 * UNITS;
  BuildChain(seekable);
  seekable.inputs = 1;
  seekable.duration = 30 * UNITS;
  // Added but not connected, so it renders nothing yet and is not asked for its duration.
  ComRef<TestFilter> other = Make("other", seekable);
  ASSERT_EQ(S_OK, graph_->AddFilter(other->filter(), L"other"));
  LONGLONG duration = 0;
  ASSERT_EQ(S_OK, control_->Pause());
  EXPECT_EQ(S_OK, seeking_->GetDuration(&duration));
  // Asked twice on purpose: the first call while paused can fill the kept list of renderers, and
  // the second can be answered from it.
  EXPECT_EQ(S_OK, seeking_->GetDuration(&duration));
  EXPECT_EQ(60 * UNITS, duration);

  ASSERT_EQ(S_OK, control_->Stop());
  ASSERT_EQ(S_OK, graph_->Disconnect(transform_->output()));
  graph_->Disconnect(renderer_->input());
  // Connects the pins without telling the graph. The list of filters is the same as before, so the
  // stop is what tells the graph to look again.
  ASSERT_EQ(S_OK, transform_->output()->Connect(other->input(), nullptr));
  ASSERT_EQ(S_OK, control_->Pause());
  EXPECT_EQ(S_OK, seeking_->GetDuration(&duration));
  // The longest duration wins, so 30 s also shows that the disconnected 60 s renderer is no longer
  // asked.
  EXPECT_EQ(30 * UNITS, duration);
}

TEST_F(FilterGraphTest, SeekingWithoutSeekableRenderersIsNotImplemented) {
  BuildChain();
  LONGLONG value = 0;
  // No filter in the chain offers seeking, so nothing replaces the initial E_NOTIMPL.
  EXPECT_EQ(E_NOTIMPL, seeking_->GetDuration(&value));
  EXPECT_EQ(E_NOTIMPL,
            seeking_->SetPositions(&value, AM_SEEKING_AbsolutePositioning,
                                   nullptr, AM_SEEKING_NoPositioning));
  // The mode is checked before any renderer is asked, so this is a bad argument rather than a
  // missing feature. An increment makes sense only for the stop position.
  EXPECT_EQ(E_INVALIDARG,
            seeking_->SetPositions(&value, AM_SEEKING_IncrementalPositioning,
                                   nullptr, AM_SEEKING_NoPositioning));
  // Media time, in units of 100 ns, is supported; frame numbers are not.
  EXPECT_EQ(S_OK, seeking_->IsFormatSupported(&TIME_FORMAT_MEDIA_TIME));
  EXPECT_EQ(S_FALSE, seeking_->IsFormatSupported(&TIME_FORMAT_FRAME));
  EXPECT_EQ(E_INVALIDARG, seeking_->SetTimeFormat(&TIME_FORMAT_FRAME));
}

TEST_F(FilterGraphTest, BasicAudioReachesTheAudioRenderer) {
  ComRef<IBasicAudio> audio =
      ComRef<IBasicAudio>::Query(graph_.get(), IID_IBasicAudio);
  ASSERT_TRUE(audio);
  LONG volume = 1;
  // The interface is there from the start, but with no audio renderer in the graph it has nowhere
  // to go. The same pointer works once one is added.
  EXPECT_EQ(E_NOTIMPL, audio->get_Volume(&volume));
  TestFilter::Options with_audio;
  with_audio.basic_audio = true;
  BuildChain(with_audio);
  // Volume is in hundredths of a decibel, so this is -25 dB.
  EXPECT_EQ(S_OK, audio->put_Volume(-2500));
  EXPECT_EQ(-2500, renderer_->volume());
  EXPECT_EQ(S_OK, audio->get_Volume(&volume));
  EXPECT_EQ(-2500, volume);
}

TEST_F(FilterGraphTest, ReleasingARunningGraphStopsAndFreesItsFilters) {
  BuildChain();
  ASSERT_EQ(S_OK, control_->Run());
  log_.Take();
  // Each interface pointer keeps the graph alive, so all four have to be released; the last one
  // stops it.
  control_.Reset();
  events_.Reset();
  seeking_.Reset();
  graph_.Reset();
  Strings entries = log_.Take();
  // Even when the graph is being destroyed, stopping begins at the renderer.
  EXPECT_EQ("renderer:Stop", entries.front());
  for (TestFilter* filter :
       {source_.get(), transform_.get(), renderer_.get()}) {
    EXPECT_EQ(State_Stopped, filter->state());
    EXPECT_EQ(nullptr, filter->graph());
    EXPECT_EQ(1u, filter->references());  // Pins no longer hold each other.
  }
}

TEST_F(FilterGraphTest, ManyThreadsAtOnce) {
  TestFilter::Options seekable;
  seekable.seeking = true;
  seekable.duration = 60 * UNITS;
  BuildChain(seekable);
  // Atomic because two of the threads may set it while the others run.
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  // Three threads compete: this one changes the state, the next seeks, and the last reads the
  // position, completes the stream and fetches events.
  threads.emplace_back([&] {
    for (int i = 0; i < 50; ++i) {
      if (FAILED(control_->Run()) || FAILED(control_->Pause()) ||
          FAILED(control_->Stop()))
        failed = true;
    }
  });
  threads.emplace_back([&] {
    for (int i = 0; i < 50; ++i) {
      // Goes from 0 to 49 s, inside the 60 s duration. The result is not checked.
      LONGLONG position = i * UNITS;
      seeking_->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                             AM_SEEKING_NoPositioning);
    }
  });
  threads.emplace_back([&] {
    for (int i = 0; i < 200; ++i) {
      LONGLONG current = 0;
      if (FAILED(seeking_->GetCurrentPosition(&current)))
        failed = true;
      renderer_->NotifyEvent(EC_COMPLETE, S_OK, 0);
      LONG code;
      LONG_PTR p1, p2;
      // Whether an event is waiting depends on timing, as completions are dropped while stopped,
      // so neither outcome is a failure.
      events_->GetEvent(&code, &p1, &p2, 0);
    }
  });
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_FALSE(failed);
  // The state thread already ended with a stop; stopping again must still succeed.
  EXPECT_EQ(S_OK, control_->Stop());
}

}  // namespace
}  // namespace dshow
}  // namespace platform
