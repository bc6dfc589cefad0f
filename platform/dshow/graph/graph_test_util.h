// Small filters for the graph manager's tests, written on the interfaces
// only: pins that connect to each other, a log of every state change and
// seek, and optional IMediaSeeking, IReferenceClock, IBasicAudio and
// IAMFilterMiscFlags faces.

#ifndef PLATFORM_DSHOW_GRAPH_GRAPH_TEST_UTIL_H_
#define PLATFORM_DSHOW_GRAPH_GRAPH_TEST_UTIL_H_

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dshow/baseclasses/media_time_seeking.h"
#include "platform/dshow/graph/com_ref.h"
#include "platform/dshow/interfaces.h"

namespace platform {
namespace dshow {
namespace test {

// What the filters of one test did, in order ("renderer:Pause", ...).
class CallLog {
 public:
  void Add(const std::string& entry);
  std::vector<std::string> Take();

 private:
  // Guards entries_, so filters driven from several threads can share one log.
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

// TestPin keeps a TestFilter pointer and TestFilter owns TestPins, so one of the two has to be
// declared ahead.
class TestFilter;

// A pin has no reference count field of its own. Its lifetime is that of the unique_ptr in the
// filter's pins_, so releasing a pin must not delete it.
class TestPin final : public IPin {
 public:
  TestPin(TestFilter* filter, PIN_DIRECTION direction, std::wstring name);

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // By the DirectShow contract the graph calls Connect on one pin, which offers itself to the
  // other through ReceiveConnection. Each end records its own peer, so breaking a connection takes
  // a Disconnect on both pins.
  STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
  STDMETHODIMP ReceiveConnection(IPin* pConnector,
                                 const AM_MEDIA_TYPE* pmt) override;
  STDMETHODIMP Disconnect() override;
  STDMETHODIMP ConnectedTo(IPin** pPin) override;
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
  // The contract has pInfo->pFilter carry a reference that the caller must release; PinOwner in
  // graph_topology.cc adopts it on that basis.
  STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) override;
  STDMETHODIMP QueryDirection(PIN_DIRECTION* pPinDir) override;
  STDMETHODIMP QueryId(LPWSTR* Id) override;
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override;
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
  STDMETHODIMP QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;
  STDMETHODIMP NewSegment(REFERENCE_TIME tStart,
                          REFERENCE_TIME tStop,
                          double dRate) override;

  const std::wstring& name() const { return name_; }

 private:
  TestFilter* const filter_;  // Owns the pin.
  const PIN_DIRECTION direction_;
  const std::wstring name_;
  // Covers peer_, the one field that can change after construction; the others are const and need
  // no lock.
  std::mutex mutex_;
  ComRef<IPin> peer_;
};

// The class inherits every interface whatever the Options say, so QueryInterface is the place
// where an optional one can be withheld. Code under test should therefore ask through it; a C++
// cast would bypass the options.
class TestFilter final : public IBaseFilter,
                         public CMediaTimeSeeking,
                         public IReferenceClock,
                         public IBasicAudio,
                         public IAMFilterMiscFlags {
 public:
  struct Options {
    // The pin counts also decide the role RenderedStreams sees: inputs = 1 with outputs = 0 is a
    // renderer by shape alone, without renderer_flag.
    int inputs = 0;
    int outputs = 0;
    bool seeking = false;
    bool clock = false;
    bool basic_audio = false;
    // Makes a difference to RenderedStreams only for a filter that its pins do not already mark as
    // a renderer, such as one with an output pin.
    bool renderer_flag = false;  // IAMFilterMiscFlags says "renderer".
    // GetState answers VFW_S_STATE_INTERMEDIATE while paused until Cue().
    bool needs_cue = false;
    LONGLONG duration = 0;
  };

  // Returns the filter with one reference.
  static ComRef<TestFilter> Create(const std::string& name,
                                   CallLog* log,
                                   const Options& options);

  IBaseFilter* filter() { return this; }
  // Borrowed pointer, no reference added. The index is not checked and must be below the size of
  // pins_.
  IPin* pin(size_t index) { return pins_[index].get(); }
  // The first input (output) pin.
  IPin* input();
  IPin* output();

  // Through the graph's IMediaEventSink, as filters notify.
  HRESULT NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2);
  void Cue();
  // A snapshot of the count, useful for finding leaked references once other threads have let go
  // of the filter.
  ULONG references() const { return references_; }
  FILTER_STATE state() const;
  REFERENCE_TIME run_start() const;
  IFilterGraph* graph() const;
  std::wstring graph_name() const;
  ComRef<IReferenceClock> sync_source() const;
  LONG volume() const { return volume_; }
  LONGLONG current() const { return current_; }
  LONGLONG stop() const { return stop_; }

  // IUnknown.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IBaseFilter.
  STDMETHODIMP GetClassID(CLSID* pClassID) override;
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  // tStart is the clock time at which stream time is 0, the value GraphTimeline::Run returns; it
  // is not a media position.
  STDMETHODIMP Run(REFERENCE_TIME tStart) override;
  STDMETHODIMP GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) override;
  STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
  STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override;
  STDMETHODIMP EnumPins(IEnumPins** ppEnum) override;
  STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
  // The contract requires a reference on the graph pointer returned here, although graph_ itself
  // holds none.
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) override;
  // A null pGraph tells the filter that it is leaving the graph; after that the old pointer must
  // not be used.
  STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
  STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) override;

  // IMediaSeeking.
  STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override;
  STDMETHODIMP GetDuration(LONGLONG* pDuration) override;
  STDMETHODIMP GetStopPosition(LONGLONG* pStop) override;
  STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override;
  STDMETHODIMP SetPositions(LONGLONG* pCurrent,
                            DWORD dwCurrentFlags,
                            LONGLONG* pStop,
                            DWORD dwStopFlags) override;
  STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
  STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
  STDMETHODIMP SetRate(double dRate) override;
  STDMETHODIMP GetRate(double* pdRate) override;
  STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override;

  // IReferenceClock (the monotonic clock; no advise requests).
  STDMETHODIMP GetTime(REFERENCE_TIME* pTime) override;
  STDMETHODIMP AdviseTime(REFERENCE_TIME,
                          REFERENCE_TIME,
                          HEVENT,
                          DWORD_PTR*) override;
  STDMETHODIMP AdvisePeriodic(REFERENCE_TIME,
                              REFERENCE_TIME,
                              HSEMAPHORE,
                              DWORD_PTR*) override;
  STDMETHODIMP Unadvise(DWORD_PTR) override;

  // IDispatch of IBasicAudio.
  STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  STDMETHODIMP Invoke(DISPID,
                      REFIID,
                      LCID,
                      WORD,
                      DISPPARAMS*,
                      VARIANT*,
                      EXCEPINFO*,
                      UINT*) override;

  // IBasicAudio.
  STDMETHODIMP put_Volume(LONG lVolume) override;
  STDMETHODIMP get_Volume(LONG* plVolume) override;
  STDMETHODIMP put_Balance(LONG lBalance) override;
  STDMETHODIMP get_Balance(LONG* plBalance) override;

  // IAMFilterMiscFlags.
  STDMETHODIMP_(ULONG) GetMiscFlags() override;

 private:
  // Pins hold only a pointer to their filter; friendship lets them reach its private members, such
  // as Log.
  friend class TestPin;

  TestFilter(const std::string& name, CallLog* log, const Options& options);
  // Private, so a filter cannot live on the stack or be deleted from outside; its end comes
  // through the reference count.
  ~TestFilter() = default;

  void Log(const std::string& what);

  const std::string name_;
  // Not owned: the log must outlive each filter that writes to it.
  CallLog* const log_;
  const Options options_;
  // Starts at 1 for the reference Create hands out. Taking that pointer with a further AddRef
  // would leave the count one too high and leak the filter.
  std::atomic<ULONG> references_{1};
  // Held by pointer so that a pin's address stays the same when the vector moves its elements;
  // peers and tests keep raw IPin pointers.
  std::vector<std::unique_ptr<TestPin>> pins_;

  // Mutable so that const getters such as state() can lock it. The atomics below are read without
  // it, so current() and stop() read one after the other may come from different seeks.
  mutable std::mutex mutex_;
  // Wait on it with mutex_ held and check cued_ in the predicate, since a condition variable may
  // wake without cause.
  std::condition_variable cued_changed_;
  bool cued_ = false;
  FILTER_STATE state_ = State_Stopped;
  // Starts at -1 so that a filter that never ran can be told from one run with start time 0.
  REFERENCE_TIME run_start_ = -1;
  IFilterGraph* graph_ = nullptr;  // Not a reference, as filters keep it.
  std::wstring graph_name_;
  ComRef<IReferenceClock> clock_;
  std::atomic<LONG> volume_{0};
  std::atomic<LONG> balance_{0};
  std::atomic<LONGLONG> current_{0};
  std::atomic<LONGLONG> stop_{0};
};

// Filter and pin names are wide in the COM interfaces, while CallLog entries are narrow.
std::string Narrow(const std::wstring& text);

}  // namespace test
}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_GRAPH_GRAPH_TEST_UTIL_H_
