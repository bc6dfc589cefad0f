// Filters and stand-ins for testing graphs, for the layer's tests and the
// player core's: a PCM push source with seeking, a copying transform, an
// in-place transform, a renderer that records what reaches it, a reference
// clock moved by the test, an event sink standing in for the graph, and a
// graph manager without a clock. Built into the test binaries only.

#ifndef TESTS_DSHOW_FILTERS_TEST_FILTERS_H_
#define TESTS_DSHOW_FILTERS_TEST_FILTERS_H_

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dshow/baseclasses.h"

namespace dshow_test {

// Releases a COM reference when it goes out of scope.
struct ComReleaser {
  void operator()(IUnknown* unknown) const {
    if (unknown)
      unknown->Release();
  }
};
template <typename T>
using ComPtr = std::unique_ptr<T, ComReleaser>;

// Mono 16-bit PCM at |rate| frames per second.
CMediaType PcmType(DWORD rate = 8000);

// Mono 16-bit PCM with a WAVEFORMATEX block.
bool IsMonoPcm16(const CMediaType* type);

// The value the PCM source writes for frame |frame|.
inline int16_t RampValue(LONGLONG frame) {
  return static_cast<int16_t>(frame % 32768);
}

// A reference clock that only moves when the test sets its time. Advice
// requests fire (their event is set) once the time reaches them.
class ManualClock : public IReferenceClock {
 public:
  ManualClock() = default;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetTime(REFERENCE_TIME* pTime) override;
  STDMETHODIMP AdviseTime(REFERENCE_TIME baseTime,
                          REFERENCE_TIME streamTime,
                          HEVENT hEvent,
                          DWORD_PTR* pdwAdviseCookie) override;
  STDMETHODIMP AdvisePeriodic(REFERENCE_TIME startTime,
                              REFERENCE_TIME periodTime,
                              HSEMAPHORE hSemaphore,
                              DWORD_PTR* pdwAdviseCookie) override;
  STDMETHODIMP Unadvise(DWORD_PTR dwAdviseCookie) override;

  void SetTime(REFERENCE_TIME time);
  // Waits until at least |count| advice requests are pending.
  bool WaitForPendingAdvises(size_t count, DWORD timeout_ms = 120000);
  size_t PendingAdvises();

 private:
  struct Advice {
    DWORD_PTR cookie;
    REFERENCE_TIME when;
    REFERENCE_TIME period;  // 0: one-shot.
    HANDLE handle;
  };
  virtual ~ManualClock() = default;

  std::atomic<LONG> ref_{1};
  std::mutex mutex_;
  std::condition_variable changed_;
  REFERENCE_TIME now_ = 0;
  DWORD_PTR next_cookie_ = 1;
  std::vector<Advice> advices_;
};

// Puts |graph| on a new ManualClock at 0 and returns it (the graph holds it),
// or null when the graph refused it.
ManualClock* UseManualClock(IUnknown* graph);

// Stands in for the graph a filter joins: keeps the events it is sent.
class EventRecorder : public IFilterGraph, public IMediaEventSink {
 public:
  struct Event {
    LONG code;
    LONG_PTR param1;
    LONG_PTR param2;
  };

  EventRecorder() = default;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // IFilterGraph: not a graph manager.
  STDMETHODIMP AddFilter(IBaseFilter*, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveFilter(IBaseFilter*) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFilters(IEnumFilters**) override { return E_NOTIMPL; }
  STDMETHODIMP FindFilterByName(LPCWSTR, IBaseFilter**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP Reconnect(IPin*) override { return E_NOTIMPL; }
  STDMETHODIMP Disconnect(IPin*) override { return E_NOTIMPL; }
  STDMETHODIMP SetDefaultSyncSource() override { return E_NOTIMPL; }
  // IMediaEventSink
  STDMETHODIMP Notify(LONG EventCode,
                      LONG_PTR EventParam1,
                      LONG_PTR EventParam2) override;

  std::vector<Event> Events();
  int Count(LONG code);
  // Waits until |count| events of |code| came.
  bool WaitForCount(LONG code, int count, DWORD timeout_ms = 120000);

 private:
  virtual ~EventRecorder() = default;

  std::atomic<LONG> ref_{1};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

// A push source of mono 16-bit PCM: frame n holds RampValue(n). Samples
// carry stream times from the segment start and media times in frames.
// Its output pin ("Out") seeks through IMediaSeeking in media time; a seek
// while active flushes downstream and starts a new segment.
class PcmSource : public CSource {
 public:
  struct Options {
    DWORD rate = 8000;
    LONG frames_per_sample = 80;  // 10 ms.
    LONGLONG total_frames = 800;  // 100 ms.
    LONG buffers = 4;
    // Called on the source's thread before it fills its first sample: a
    // decoder slow to deliver.
    std::function<void()> before_first_sample;
  };

  // With one reference.
  static PcmSource* Create(const Options& options, LPUNKNOWN outer = nullptr);

  CSourceStream* Stream() { return m_paStreams[0]; }
  IPin* OutputPin() { return m_paStreams[0]; }

 private:
  PcmSource(const Options& options, LPUNKNOWN outer);
};

// Copies each sample into a new buffer (CTransformFilter).
class CopyTransform : public CTransformFilter {
 public:
  static CopyTransform* Create(LPUNKNOWN outer = nullptr);

  HRESULT CheckInputType(const CMediaType* mtIn) override;
  HRESULT CheckTransform(const CMediaType* mtIn,
                         const CMediaType* mtOut) override;
  HRESULT DecideBufferSize(IMemAllocator* pAllocator,
                           ALLOCATOR_PROPERTIES* pprop) override;
  HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
  HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;
  HRESULT StartStreaming() override;
  HRESULT StopStreaming() override;

  std::atomic<int> starts{0};
  std::atomic<int> stops{0};

 private:
  explicit CopyTransform(LPUNKNOWN outer);
};

// Adds kOffset to every 16-bit value where it lies (CTransInPlaceFilter).
class OffsetTransform : public CTransInPlaceFilter {
 public:
  static constexpr int16_t kOffset = 1000;
  static OffsetTransform* Create(LPUNKNOWN outer = nullptr);

  HRESULT CheckInputType(const CMediaType* mtIn) override;
  HRESULT Transform(IMediaSample* pSample) override;
  // Answers S_FALSE to the first |samples_to_hold| samples and passes
  // nothing on for them, as a decoder does while it waits for more data.
  HRESULT Receive(IMediaSample* pSample) override;

  std::atomic<int> samples_to_hold{0};

 private:
  explicit OffsetTransform(LPUNKNOWN outer);
};

// Records what reaches it, in order; each rendered sample takes as long as
// the test says. Made with renderer statistics, it also answers
// IAMAudioRendererStats as an audio renderer does.
class RecordingRenderer : public CBaseRenderer, public IAMAudioRendererStats {
 public:
  struct Event {
    enum Kind { kSample, kNewSegment, kBeginFlush, kEndFlush, kEndOfStream };
    Kind kind;
    // kSample: stream times (when set) and media times; kNewSegment: the
    // segment.
    bool has_time = false;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    LONGLONG media_start = -1;
    LONGLONG media_stop = -1;
    bool discontinuity = false;
    // The sample's data, and the same read as 16-bit values.
    std::vector<uint8_t> bytes;
    std::vector<int16_t> values;
  };

  // Accepts mono 16-bit PCM, at |rate| only when not 0.
  static RecordingRenderer* Create(DWORD rate = 0, LPUNKNOWN outer = nullptr);
  // Accepts any audio type.
  static RecordingRenderer* CreateForAnyAudio();
  // Accepts any audio type; its statistics give |buffer_fullness| for
  // every parameter.
  static RecordingRenderer* CreateWithRendererStats(DWORD buffer_fullness);

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  // IAMAudioRendererStats.
  STDMETHODIMP GetStatParam(DWORD dwParam,
                            DWORD* pdwParam1,
                            DWORD* pdwParam2) override;

  HRESULT CheckMediaType(const CMediaType* pmt) override;
  HRESULT DoRenderSample(IMediaSample* pMediaSample) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  HRESULT NewSegment(REFERENCE_TIME tStart,
                     REFERENCE_TIME tStop,
                     double dRate) override;
  void OnReceiveFirstSample(IMediaSample* pMediaSample) override;

  void set_render_delay_ms(int ms) { delay_ms_ = ms; }
  // While held, each sample waits at a gate before it is rendered (and
  // recorded), as a renderer that cannot keep up, until the test allows it
  // through; release before stopping the graph.
  void HoldRendering();
  void AllowRenders(int count);
  void ReleaseRendering();
  // Waits until a sample waits at the gate with nothing allowed through.
  bool WaitUntilHeld(DWORD timeout_ms = 120000);
  // The input pin, made on first use.
  CRendererInputPin* InputPin() {
    GetPin(0);
    return CBaseRenderer::InputPin();
  }

  std::vector<Event> Events();
  int Count(Event::Kind kind);
  // The bytes of every sample since the last flush.
  std::vector<uint8_t> Bytes();
  int FirstSamplesHeld() { return first_samples_; }
  // Waits until |done| holds for the events so far.
  bool WaitFor(const std::function<bool(const std::vector<Event>&)>& done,
               DWORD timeout_ms = 120000);
  bool WaitForCount(Event::Kind kind, int count, DWORD timeout_ms = 120000);

 private:
  RecordingRenderer(DWORD rate,
                    bool any_audio,
                    LPUNKNOWN outer,
                    bool answers_stats = false,
                    DWORD buffer_fullness = 0);
  void Record(Event event);

  const DWORD rate_;
  const bool any_audio_;
  const bool answers_stats_;
  const DWORD buffer_fullness_;
  std::atomic<int> delay_ms_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  // Under |mutex_|.
  bool held_ = false;
  int allowed_ = 0;
  bool at_gate_ = false;
  std::atomic<int> first_samples_{0};
};

// A filter graph manager with no reference clock, so streams run as fast as
// the filters allow, unless the test puts it on its own clock.
class TestGraph {
 public:
  TestGraph();
  ~TestGraph();

  bool ok() const { return graph_ != nullptr; }
  HRESULT Add(IBaseFilter* filter, const wchar_t* name);
  HRESULT Connect(IPin* out, IPin* in);
  HRESULT Run();
  HRESULT Pause();
  HRESULT Stop();
  // Seeks through the graph to |position| (absolute, 100 ns).
  HRESULT Seek(LONGLONG position);
  // Puts the graph on a clock that moves only when the test sets it, at 0:
  // samples then wait for their time. Returns it (the graph holds it), or
  // null when the graph refused it.
  ManualClock* UseManualClock();
  // Waits for EC_COMPLETE; false on time-out (the stacks of the process's
  // threads are printed) or an error event.
  bool WaitForCompletion(DWORD timeout_ms = 120000);
  IGraphBuilder* graph() { return graph_.get(); }

 private:
  ComPtr<IGraphBuilder> graph_;
  ComPtr<IMediaControl> control_;
  ComPtr<IMediaEventEx> events_;
  ComPtr<IMediaSeeking> seeking_;
};

// The first pin of |filter| in |direction| (not referenced: the filter keeps
// it alive).
IPin* FindPin(IBaseFilter* filter, PIN_DIRECTION direction);

}  // namespace dshow_test

#endif  // TESTS_DSHOW_FILTERS_TEST_FILTERS_H_
