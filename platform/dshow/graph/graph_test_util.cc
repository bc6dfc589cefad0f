/*
 * Provides a scripted filter with pins, with which tests watch how a graph drives its filters. The
 * filter owns its pins and the pins forward their reference counts to it, so one count governs the
 * lifetime of the whole group. Connecting starts at an output pin, which calls the input pin; each
 * then holds a reference on the other until it is disconnected. State changes, seeks, joins and
 * disconnections are written to a log shared between filters, which gives a test their relative
 * order. Options decide which optional interfaces the filter admits to and whether pausing has to
 * wait for a cue.
 */
#include "platform/dshow/graph/graph_test_util.h"

#include <string.h>

#include <chrono>

#include "platform/dshow/baseclasses/clock_advise_thread.h"

namespace platform {
namespace dshow {
namespace test {

// Converts each wide character on its own, without any encoding, so only ASCII names come through
// unchanged.
std::string Narrow(const std::wstring& text) {
  return std::string(text.begin(), text.end());
}

// Calls nothing back while locked, so filters and pins may log with their own mutex held.
void CallLog::Add(const std::string& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back(entry);
}

// Swapping empties the log under the same lock, so each call returns just the entries added since
// the previous one and none is lost between.
std::vector<std::string> CallLog::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> entries;
  entries.swap(entries_);
  return entries;
}

namespace {

// Walks a snapshot of the pins. Each entry holds a reference, and a pin's reference counts on its
// filter, so the filter outlives the enumerator.
class PinEnumerator final : public IEnumPins {
 public:
  explicit PinEnumerator(std::vector<ComRef<IPin>> pins)
      : pins_(std::move(pins)) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IEnumPins) {
      *ppv = static_cast<IEnumPins*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is copied to a local because the member is gone after the delete.
    ULONG left = --references_;
    if (left == 0)
      delete this;
    return left;
  }
  STDMETHODIMP Next(ULONG count, IPin** pins, ULONG* fetched) override {
    ULONG got = 0;
    // Hands out pins until the request or the list is exhausted. With three pins and a count of 2,
    // the first call gives two and S_OK, the second gives one and S_FALSE.
    while (got < count && position_ < pins_.size()) {
      pins[got] = pins_[position_++].get();
      // This reference belongs to the caller, who must release it.
      pins[got++]->AddRef();
    }
    if (fetched)
      *fetched = got;
    return got == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    // Clamped to the end, so a following Next finds no pins rather than indexing past the vector.
    position_ = std::min(pins_.size(), position_ + count);
    return S_OK;
  }
  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumPins** clone) override { return E_NOTIMPL; }

 private:
  // Starts at one: the reference that EnumPins hands to its caller.
  std::atomic<ULONG> references_{1};
  std::vector<ComRef<IPin>> pins_;
  size_t position_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// TestPin

TestPin::TestPin(TestFilter* filter, PIN_DIRECTION direction, std::wstring name)
    : filter_(filter), direction_(direction), name_(std::move(name)) {}

STDMETHODIMP TestPin::QueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IUnknown || riid == IID_IPin) {
    *ppv = static_cast<IPin*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

// A pin has no count of its own. It lives inside the filter, so holding a pin has to keep the
// entire filter alive.
STDMETHODIMP_(ULONG) TestPin::AddRef() {
  return filter_->AddRef();
}

STDMETHODIMP_(ULONG) TestPin::Release() {
  return filter_->Release();
}

// Only an output pin may start a connection. The mutex is held for the check and again for storing
// the peer, but not across the call to the other pin, which takes its own lock and may call back
// into this one.
STDMETHODIMP TestPin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
  if (direction_ != PINDIR_OUTPUT)
    return VFW_E_INVALID_DIRECTION;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (peer_)
      return VFW_E_ALREADY_CONNECTED;
  }
  // A refusal is passed on before anything is stored, so this pin stays unconnected and nothing is
  // logged.
  HRESULT hr = pReceivePin->ReceiveConnection(this, pmt);
  if (FAILED(hr))
    return hr;
  std::lock_guard<std::mutex> lock(mutex_);
  peer_ = ComRef<IPin>(pReceivePin);
  filter_->Log(Narrow(name_) + ":Connect");
  return S_OK;
}

// The input side of Connect. Any media type is accepted, and the call is not logged; the log shows
// a connection by the output pin's entry alone.
STDMETHODIMP TestPin::ReceiveConnection(IPin* pConnector,
                                        const AM_MEDIA_TYPE*) {
  if (direction_ != PINDIR_INPUT)
    return VFW_E_INVALID_DIRECTION;
  std::lock_guard<std::mutex> lock(mutex_);
  if (peer_)
    return VFW_E_ALREADY_CONNECTED;
  peer_ = ComRef<IPin>(pConnector);
  return S_OK;
}

// Clears this end only; the other pin keeps its reference until it is disconnected too. A pin
// without a peer returns S_FALSE and logs nothing.
STDMETHODIMP TestPin::Disconnect() {
  if (filter_->state() != State_Stopped)
    return VFW_E_NOT_STOPPED;
  // Declared outside the locked block so that the peer is released after the mutex. That release
  // may be the last one and destroy the other filter with its pins.
  ComRef<IPin> old;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!peer_)
      return S_FALSE;
    old = std::move(peer_);
    peer_ = ComRef<IPin>();
  }
  filter_->Log(Narrow(name_) + ":Disconnect");
  return S_OK;
}

STDMETHODIMP TestPin::ConnectedTo(IPin** pPin) {
  // The temporary copy adds a reference and Detach passes it to the caller. Without a peer the
  // result is null and VFW_E_NOT_CONNECTED.
  std::lock_guard<std::mutex> lock(mutex_);
  *pPin = ComRef<IPin>(peer_).Detach();
  return *pPin ? S_OK : VFW_E_NOT_CONNECTED;
}

STDMETHODIMP TestPin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
  // A zeroed type has no format block and no attached object, so the caller has nothing to free.
  memset(pmt, 0, sizeof(*pmt));
  std::lock_guard<std::mutex> lock(mutex_);
  return peer_ ? S_OK : VFW_E_NOT_CONNECTED;
}

STDMETHODIMP TestPin::QueryPinInfo(PIN_INFO* pInfo) {
  pInfo->pFilter = filter_;
  // The caller owns this reference and must release pFilter.
  filter_->AddRef();
  pInfo->dir = direction_;
  // wcsncpy adds no terminator when the name fills the limit, hence the explicit one in the last
  // element.
  wcsncpy(pInfo->achName, name_.c_str(), MAX_PIN_NAME - 1);
  pInfo->achName[MAX_PIN_NAME - 1] = 0;
  return S_OK;
}

STDMETHODIMP TestPin::QueryDirection(PIN_DIRECTION* pPinDir) {
  *pPinDir = direction_;
  return S_OK;
}

STDMETHODIMP TestPin::QueryId(LPWSTR*) {
  return E_NOTIMPL;
}

STDMETHODIMP TestPin::QueryAccept(const AM_MEDIA_TYPE*) {
  return S_OK;
}

STDMETHODIMP TestPin::EnumMediaTypes(IEnumMediaTypes**) {
  return E_NOTIMPL;
}

STDMETHODIMP TestPin::QueryInternalConnections(IPin**, ULONG*) {
  return E_NOTIMPL;
}

// Streaming calls are accepted and have no effect. The end of a stream is reported by the test
// itself, through NotifyEvent.
STDMETHODIMP TestPin::EndOfStream() {
  return S_OK;
}

STDMETHODIMP TestPin::BeginFlush() {
  return S_OK;
}

STDMETHODIMP TestPin::EndFlush() {
  return S_OK;
}

STDMETHODIMP TestPin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) {
  return S_OK;
}

// ---------------------------------------------------------------------------
// TestFilter

ComRef<TestFilter> TestFilter::Create(const std::string& name,
                                      CallLog* log,
                                      const Options& options) {
  return ComRef<TestFilter>::Adopt(new TestFilter(name, log, options));
}

// Inputs are stored before outputs, and input() and output() depend on that order. Pin names join
// the filter's name, the direction and an index: filter "ra" with one input gets "ra.in0".
TestFilter::TestFilter(const std::string& name,
                       CallLog* log,
                       const Options& options)
    : name_(name), log_(log), options_(options) {
  std::wstring wide(name.begin(), name.end());
  for (int i = 0; i < options.inputs; ++i) {
    pins_.push_back(std::make_unique<TestPin>(
        this, PINDIR_INPUT, wide + L".in" + std::to_wstring(i)));
  }
  for (int i = 0; i < options.outputs; ++i) {
    pins_.push_back(std::make_unique<TestPin>(
        this, PINDIR_OUTPUT, wide + L".out" + std::to_wstring(i)));
  }
  stop_ = options.duration;
}

IPin* TestFilter::input() {
  return pin(0);
}

IPin* TestFilter::output() {
  // The first output follows the inputs: index 1 for a filter with one input, index 0 for a source
  // without any.
  return pin(options_.inputs);
}

// Must not take the filter's mutex: Stop, Pause, Run and JoinFilterGraph call it with that
// non-recursive mutex held. A null log turns recording off.
void TestFilter::Log(const std::string& what) {
  if (log_)
    log_->Add(name_ + ":" + what);
}

// Sends an event to the graph as a real filter would. graph() has released the mutex before Notify
// runs, so the graph may query this filter during the call. Outside a graph the result is
// E_UNEXPECTED.
HRESULT TestFilter::NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2) {
  IFilterGraph* graph = this->graph();
  if (!graph)
    return E_UNEXPECTED;
  ComRef<IMediaEventSink> sink =
      ComRef<IMediaEventSink>::Query(graph, IID_IMediaEventSink);
  return sink ? sink->Notify(code, param1, param2) : E_NOINTERFACE;
}

// Lets a pending pause complete and wakes threads blocked in GetState. The cue lasts until Stop,
// so it may also be given before Pause.
void TestFilter::Cue() {
  std::lock_guard<std::mutex> lock(mutex_);
  cued_ = true;
  cued_changed_.notify_all();
}

FILTER_STATE TestFilter::state() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_;
}

REFERENCE_TIME TestFilter::run_start() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return run_start_;
}

// Returned without an added reference; the caller must not release it.
IFilterGraph* TestFilter::graph() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return graph_;
}

std::wstring TestFilter::graph_name() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return graph_name_;
}

ComRef<IReferenceClock> TestFilter::sync_source() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clock_;
}

STDMETHODIMP TestFilter::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv)
    return E_POINTER;
  *ppv = nullptr;
  // These four share a single pointer, so IUnknown yields the same address each time, which COM
  // relies on to tell whether two interfaces belong to one object.
  if (riid == IID_IUnknown || riid == IID_IBaseFilter ||
      riid == IID_IMediaFilter || riid == IID_IPersist)
    *ppv = static_cast<IBaseFilter*>(this);
  else if (riid == IID_IMediaSeeking && options_.seeking)
    *ppv = static_cast<IMediaSeeking*>(this);
  else if (riid == IID_IReferenceClock && options_.clock)
    *ppv = static_cast<IReferenceClock*>(this);
  else if (riid == IID_IBasicAudio && options_.basic_audio)
    *ppv = static_cast<IBasicAudio*>(this);
  else if (riid == IID_IAMFilterMiscFlags && options_.renderer_flag)
    *ppv = static_cast<IAMFilterMiscFlags*>(this);
  if (!*ppv)
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) TestFilter::AddRef() {
  return ++references_;
}

STDMETHODIMP_(ULONG) TestFilter::Release() {
  ULONG left = --references_;
  if (left == 0)
    delete this;
  return left;
}

STDMETHODIMP TestFilter::GetClassID(CLSID* pClassID) {
  *pClassID = GUID_NULL;
  return S_OK;
}

// Dropping the cue makes the next Pause of a filter with needs_cue wait for a fresh one.
STDMETHODIMP TestFilter::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = State_Stopped;
  cued_ = false;
  Log("Stop");
  return S_OK;
}

// Never blocks. The state changes at once, and S_FALSE tells the graph that the transition is
// still incomplete because no cue has come; GetState is where it is waited for.
STDMETHODIMP TestFilter::Pause() {
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = State_Paused;
  Log("Pause");
  return options_.needs_cue && !cued_ ? S_FALSE : S_OK;
}

STDMETHODIMP TestFilter::Run(REFERENCE_TIME tStart) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = State_Running;
  run_start_ = tStart;
  Log("Run");
  return S_OK;
}

STDMETHODIMP TestFilter::GetState(DWORD dwMilliSecsTimeout,
                                  FILTER_STATE* State) {
  // Only a paused filter with needs_cue waits here, and waiting releases the mutex so that Cue can
  // get in. On a time-out the state is still filled in, and VFW_S_STATE_INTERMEDIATE is a success
  // code, so callers must compare it explicitly.
  std::unique_lock<std::mutex> lock(mutex_);
  *State = state_;
  if (!options_.needs_cue || state_ != State_Paused)
    return S_OK;
  auto cued = [this] { return cued_; };
  // INFINITE is the largest DWORD, not a real duration, so it needs the wait without a limit.
  if (dwMilliSecsTimeout == INFINITE)
    cued_changed_.wait(lock, cued);
  else
    cued_changed_.wait_for(lock, std::chrono::milliseconds(dwMilliSecsTimeout),
                           cued);
  return cued_ ? S_OK : VFW_S_STATE_INTERMEDIATE;
}

STDMETHODIMP TestFilter::SetSyncSource(IReferenceClock* pClock) {
  // Kept as the base classes keep it: with a reference, dropped only when
  // the graph sets another clock.
  std::lock_guard<std::mutex> lock(mutex_);
  clock_ = ComRef<IReferenceClock>(pClock);
  return S_OK;
}

STDMETHODIMP TestFilter::GetSyncSource(IReferenceClock** pClock) {
  *pClock = sync_source().Detach();
  return S_OK;
}

// The new enumerator already carries the caller's reference, so none is added here.
STDMETHODIMP TestFilter::EnumPins(IEnumPins** ppEnum) {
  std::vector<ComRef<IPin>> pins;
  for (const auto& pin : pins_)
    pins.push_back(ComRef<IPin>(pin.get()));
  *ppEnum = new PinEnumerator(std::move(pins));
  return S_OK;
}

// Matches the full pin name, case included, such as "ra.in0".
STDMETHODIMP TestFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
  for (const auto& pin : pins_) {
    if (pin->name() == Id) {
      *ppPin = ComRef<IPin>(pin.get()).Detach();
      return S_OK;
    }
  }
  *ppPin = nullptr;
  return VFW_E_NOT_FOUND;
}

STDMETHODIMP TestFilter::QueryFilterInfo(FILTER_INFO* pInfo) {
  std::lock_guard<std::mutex> lock(mutex_);
  wcsncpy(pInfo->achName, graph_name_.c_str(), MAX_FILTER_NAME - 1);
  pInfo->achName[MAX_FILTER_NAME - 1] = 0;
  pInfo->pGraph = graph_;
  if (graph_)
    graph_->AddRef();
  return S_OK;
}

// A null graph means the filter is being removed. The graph pointer is kept without a reference,
// as DirectShow requires: the graph holds its filters, and a reference back would keep both alive
// forever.
STDMETHODIMP TestFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) {
  std::lock_guard<std::mutex> lock(mutex_);
  graph_ = pGraph;
  // A null name becomes an empty one, since a wstring cannot be assigned from a null pointer.
  graph_name_ = pName ? pName : L"";
  Log(pGraph ? "Join" : "Leave");
  return S_OK;
}

STDMETHODIMP TestFilter::QueryVendorInfo(LPWSTR*) {
  return E_NOTIMPL;
}

STDMETHODIMP TestFilter::GetCapabilities(DWORD* pCapabilities) {
  *pCapabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
                   AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetDuration;
  return S_OK;
}

STDMETHODIMP TestFilter::GetDuration(LONGLONG* pDuration) {
  *pDuration = options_.duration;
  return S_OK;
}

STDMETHODIMP TestFilter::GetStopPosition(LONGLONG* pStop) {
  *pStop = stop_;
  return S_OK;
}

STDMETHODIMP TestFilter::GetCurrentPosition(LONGLONG* pCurrent) {
  *pCurrent = current_;
  return S_OK;
}

// Each position is taken only if its positioning bits are set; otherwise the old value stays and
// the log entry leaves it out. A call that moves neither is logged as plain "Seek", and a refused
// call is not logged.
STDMETHODIMP TestFilter::SetPositions(LONGLONG* pCurrent,
                                      DWORD dwCurrentFlags,
                                      LONGLONG* pStop,
                                      DWORD dwStopFlags) {
  std::string entry = "Seek";
  if (dwCurrentFlags & AM_SEEKING_PositioningBitsMask) {
    if ((dwCurrentFlags & AM_SEEKING_PositioningBitsMask) !=
        AM_SEEKING_AbsolutePositioning)
      return E_INVALIDARG;  // The graph hands out absolute times only.
    current_ = *pCurrent;
    entry += " current=" + std::to_string(*pCurrent / MILLISECONDS) + "ms";
  }
  if (dwStopFlags & AM_SEEKING_PositioningBitsMask) {
    if ((dwStopFlags & AM_SEEKING_PositioningBitsMask) !=
        AM_SEEKING_AbsolutePositioning)
      return E_INVALIDARG;
    stop_ = *pStop;
    entry += " stop=" + std::to_string(*pStop / MILLISECONDS) + "ms";
  }
  Log(entry);
  return S_OK;
}

// Either pointer may be null when the caller wants just one of the values.
STDMETHODIMP TestFilter::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
  if (pCurrent)
    *pCurrent = current_;
  if (pStop)
    *pStop = stop_;
  return S_OK;
}

STDMETHODIMP TestFilter::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) {
  if (pEarliest)
    *pEarliest = 0;
  if (pLatest)
    *pLatest = options_.duration;
  return S_OK;
}

STDMETHODIMP TestFilter::SetRate(double) {
  return E_NOTIMPL;
}

STDMETHODIMP TestFilter::GetRate(double* pdRate) {
  *pdRate = 1.0;
  return S_OK;
}

STDMETHODIMP TestFilter::GetPreroll(LONGLONG* pllPreroll) {
  *pllPreroll = 0;
  return S_OK;
}

STDMETHODIMP TestFilter::GetTime(REFERENCE_TIME* pTime) {
  *pTime = MonotonicReferenceTime();
  return S_OK;
}

// This clock can be read but not waited on: both advise calls are refused, so no cookie is ever
// handed out for Unadvise.
STDMETHODIMP TestFilter::AdviseTime(REFERENCE_TIME,
                                    REFERENCE_TIME,
                                    HEVENT,
                                    DWORD_PTR*) {
  return E_NOTIMPL;
}

STDMETHODIMP TestFilter::AdvisePeriodic(REFERENCE_TIME,
                                        REFERENCE_TIME,
                                        HSEMAPHORE,
                                        DWORD_PTR*) {
  return E_NOTIMPL;
}

STDMETHODIMP TestFilter::Unadvise(DWORD_PTR) {
  return E_NOTIMPL;
}

// No type information is offered and Invoke is refused, so the audio interface works through
// direct calls only.
STDMETHODIMP TestFilter::GetTypeInfoCount(UINT* pctinfo) {
  *pctinfo = 0;
  return S_OK;
}

STDMETHODIMP TestFilter::GetTypeInfo(UINT, LCID, ITypeInfo**) {
  return E_NOTIMPL;
}

STDMETHODIMP TestFilter::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}

STDMETHODIMP TestFilter::Invoke(DISPID,
                                REFIID,
                                LCID,
                                WORD,
                                DISPPARAMS*,
                                VARIANT*,
                                EXCEPINFO*,
                                UINT*) {
  return E_NOTIMPL;
}

// Stored exactly as given, so a test can read back the value that reached the filter.
STDMETHODIMP TestFilter::put_Volume(LONG lVolume) {
  volume_ = lVolume;
  return S_OK;
}

STDMETHODIMP TestFilter::get_Volume(LONG* plVolume) {
  *plVolume = volume_;
  return S_OK;
}

STDMETHODIMP TestFilter::put_Balance(LONG lBalance) {
  balance_ = lBalance;
  return S_OK;
}

STDMETHODIMP TestFilter::get_Balance(LONG* plBalance) {
  *plBalance = balance_;
  return S_OK;
}

// Reached only when the renderer_flag option is set, as QueryInterface otherwise denies this
// interface.
STDMETHODIMP_(ULONG) TestFilter::GetMiscFlags() {
  return AM_FILTER_MISC_FLAGS_IS_RENDERER;
}

}  // namespace test
}  // namespace dshow
}  // namespace platform
