/*
 * Routes two audio inputs to one output by means of two atomics: selected_ changes as soon as a
 * switch is asked for, delivering_ only once the switch is through. Receive parks a sample in Hold
 * while its pin is not delivering, then takes the delivery lock and tests again before passing it
 * on. Enable switches in a fixed order: stop both inputs, flush downstream, take the lock, end the
 * flush, name the new input, wake its held sample. The inputs must be connected before the output,
 * which borrows its media types and allocator from the selected input.
 */
#include "kestrel/media/simple_stream_switcher.h"

#include <new>

// Input pin -------------------------------------------------------------------

SimpleStreamSwitcherInputPin::SimpleStreamSwitcherInputPin(
    SimpleStreamSwitcher* filter,
    int32_t index,
    HRESULT* result)
    : base_classes_port::BaseInputPin(L"StreamSwitcherInputPin",
                                      filter,
                                      filter->filter_lock(),
                                      result),
      filter_(filter),
      index_(index),
      clock_event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      run_event_(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {
  if (!clock_event_ || !run_event_) {
    if (result)
      *result = E_OUTOFMEMORY;
  }
}

SimpleStreamSwitcherInputPin::~SimpleStreamSwitcherInputPin() {
  if (clock_)
    clock_->Release();
  if (clock_event_)
    CloseHandle(clock_event_);
  if (run_event_)
    CloseHandle(run_event_);
}

bool SimpleStreamSwitcherInputPin::IsSelected() const {
  return filter_->selected() == index_;
}

bool SimpleStreamSwitcherInputPin::IsDelivering() const {
  return filter_->delivering() == index_;
}

HRESULT SimpleStreamSwitcherInputPin::CheckMediaType(const CMediaType* type) {
  return S_OK;
}

STDMETHODIMP SimpleStreamSwitcherInputPin::Receive(IMediaSample* sample) {
  HRESULT hr = base_classes_port::BaseInputPin::Receive(sample);
  if (hr != S_OK)
    return hr;
  if (!IsDelivering()) {
    Hold(sample);
    // Released by a pause: wait again, now for the clock.
    if (filter_->Paused())
      Hold(sample);
  }
  // A switch flushes downstream and then waits for this lock, so no sample
  // of the old selection passes after its flush.
  CAutoLock lock(filter_->delivery_lock());
  // Tested again under the lock: a held sample whose pin was chosen meanwhile goes on, while one
  // that merely came due on the clock is dropped. S_OK keeps the upstream thread sending.
  if (!IsDelivering())
    return S_OK;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  // With resume_at_ at 20000000 (2 s), a sample from 19000000 to 19900000 is dropped. The next, to
  // 20800000, clears the mark and goes on whole, although it starts earlier. A position of 0 drops
  // nothing.
  if (resume_at_ > 0 && SUCCEEDED(sample->GetTime(&start, &stop))) {
    if (stop <= resume_at_)
      return S_OK;
    resume_at_ = 0;
  }
  // Consumed only by a sample that really goes on, so late samples dropped above do not use up the
  // mark.
  if (discontinuity_pending_.exchange(false))
    sample->SetDiscontinuity(TRUE);
  return filter_->output()->Deliver(sample);
}

// A sample without a time, or a filter without a clock, cannot be paced; the wait is then skipped
// and Receive drops the sample unless its pin delivers by now.
void SimpleStreamSwitcherInputPin::Hold(IMediaSample* sample) {
  if (flushing_)
    return;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  if (FAILED(sample->GetTime(&start, &stop)))
    return;
  // Fetched once; the reference Clock() added is given back in the destructor.
  if (!clock_)
    clock_ = filter_->Clock();
  if (!clock_)
    return;
  if (filter_->Paused()) {
    WaitForSingleObject(run_event_, INFINITE);
    return;
  }
  // The reset must come before the advice: for a time already past the clock may signal at once,
  // and a later reset would wipe that out and leave the thread waiting.
  ResetEvent(clock_event_);
  DWORD_PTR cookie = 0;
  // The event is due at start time plus sample start: a run begun at 50000000 and a sample at
  // 20000000 give clock time 70000000.
  if (FAILED(clock_->AdviseTime(filter_->StartTime(), start,
                                reinterpret_cast<HEVENT>(clock_event_),
                                &cookie))) {
    return;
  }
  // Published before the tests below, so a ReleaseWaiting from here on finds the cookie, and one
  // that came earlier has already changed a state these tests read.
  advice_ = cookie;
  // A selection, flush or stop that came before the advice was known set
  // the event already.
  if (!flushing_ && !IsDelivering() && !filter_->IsStopped())
    WaitForSingleObject(clock_event_, INFINITE);
  // The exchange lets just one side, this thread or ReleaseWaiting, cancel the advice.
  if (advice_.exchange(0))
    clock_->Unadvise(cookie);
}

void SimpleStreamSwitcherInputPin::ReleaseWaiting() {
  const DWORD_PTR cookie = advice_.exchange(0);
  if (cookie && clock_)
    clock_->Unadvise(cookie);
  // Set even without a cookie. The event is manual reset, so it stays set until the next Hold
  // resets it.
  SetEvent(clock_event_);
}

STDMETHODIMP SimpleStreamSwitcherInputPin::EndOfStream() {
  HRESULT hr = CheckStreaming();
  if (hr != S_OK)
    return hr;
  // The unselected track's end is swallowed with S_OK; otherwise the renderer would finish when
  // the shorter track runs out.
  return IsSelected() ? filter_->output()->DeliverEndOfStream() : S_OK;
}

STDMETHODIMP SimpleStreamSwitcherInputPin::NewSegment(REFERENCE_TIME start,
                                                      REFERENCE_TIME stop,
                                                      double rate) {
  base_classes_port::BaseInputPin::NewSegment(start, stop, rate);
  return IsSelected() ? filter_->output()->DeliverNewSegment(start, stop, rate)
                      : S_OK;
}

STDMETHODIMP SimpleStreamSwitcherInputPin::BeginFlush() {
  // Raised before the events are set, so a thread woken in Receive while paused passes straight
  // through its second Hold instead of waiting again.
  flushing_ = true;
  base_classes_port::BaseInputPin::BeginFlush();
  SetEvent(run_event_);
  ReleaseWaiting();
  return IsSelected() ? filter_->output()->DeliverBeginFlush() : S_OK;
}

STDMETHODIMP SimpleStreamSwitcherInputPin::EndFlush() {
  flushing_ = false;
  base_classes_port::BaseInputPin::EndFlush();
  // Restores the rule that run_event_ is unset only while paused; BeginFlush had set it whatever
  // the state.
  if (filter_->Paused())
    ResetEvent(run_event_);
  return IsSelected() ? filter_->output()->DeliverEndFlush() : S_OK;
}

void SimpleStreamSwitcherInputPin::OnSelected(REFERENCE_TIME position) {
  resume_at_ = position;
  discontinuity_pending_ = true;
  ReleaseWaiting();
}

void SimpleStreamSwitcherInputPin::OnRun() {
  SetEvent(run_event_);
}

void SimpleStreamSwitcherInputPin::OnPause() {
  ResetEvent(run_event_);
}

void SimpleStreamSwitcherInputPin::OnStop() {
  SetEvent(run_event_);
  // A held sample must not keep its delivery thread past the stop.
  ReleaseWaiting();
}

// Output pin ------------------------------------------------------------------

SimpleStreamSwitcherOutputPin::SimpleStreamSwitcherOutputPin(
    SimpleStreamSwitcher* filter,
    HRESULT* result)
    : base_classes_port::BaseOutputPin(L"StreamSwitcherOutputPin",
                                       filter,
                                       filter->filter_lock(),
                                       result),
      filter_(filter) {}

SimpleStreamSwitcherOutputPin::~SimpleStreamSwitcherOutputPin() = default;

STDMETHODIMP SimpleStreamSwitcherOutputPin::NonDelegatingQueryInterface(
    REFIID iid,
    void** out) {
  if (!out)
    return E_POINTER;
  if (IsEqualIID(iid, IID_IMediaSeeking) ||
      IsEqualIID(iid, IID_IMediaPosition)) {
    // Made at the first seeking query and kept. If construction fails it is discarded, so the next
    // query tries again.
    if (!position_) {
      HRESULT hr = S_OK;
      position_ = std::make_unique<CPosPassThru>(
          L"StreamSwitcherPosition", GetOwner(), &hr, filter_->input(0));
      if (FAILED(hr)) {
        position_.reset();
        return hr;
      }
    }
    return position_->NonDelegatingQueryInterface(iid, out);
  }
  return base_classes_port::BaseOutputPin::NonDelegatingQueryInterface(iid,
                                                                       out);
}

HRESULT SimpleStreamSwitcherOutputPin::CheckMediaType(const CMediaType* type) {
  return S_OK;
}

HRESULT SimpleStreamSwitcherOutputPin::GetMediaType(int position,
                                                    CMediaType* type) {
  if (position < 0)
    return E_INVALIDARG;
  if (!type)
    return E_POINTER;
  // The types offered are those of the pin feeding the selected input, so there are none until
  // that input is connected.
  CAutoLock lock(filter_->filter_lock());
  IPin* upstream = filter_->input(filter_->selected())->GetConnected();
  if (!upstream)
    return VFW_E_NOT_CONNECTED;
  IEnumMediaTypes* types = nullptr;
  HRESULT hr = upstream->EnumMediaTypes(&types);
  if (FAILED(hr))
    return hr;
  AM_MEDIA_TYPE* found = nullptr;
  // Position 2 skips two types and fetches the third. Running off the end gives
  // VFW_S_NO_MORE_ITEMS, which ends the caller's enumeration.
  if (position > 0)
    types->Skip(static_cast<ULONG>(position));
  hr = types->Next(1, &found, nullptr);
  types->Release();
  if (hr != S_OK || !found)
    return VFW_S_NO_MORE_ITEMS;
  *type = *found;
  // The enumerator allocated this structure for its caller; the copy in type stays valid without
  // it.
  DeleteMediaType(found);
  return S_OK;
}

HRESULT SimpleStreamSwitcherOutputPin::DecideAllocator(IMemInputPin* pin,
                                                       IMemAllocator** out) {
  if (!pin || !out)
    return E_POINTER;
  // The input has an allocator only after its own connection was made, hence E_UNEXPECTED when the
  // output is connected first.
  IMemAllocator* allocator =
      filter_->input(filter_->selected())->PeekAllocator();
  if (!allocator)
    return E_UNEXPECTED;
  // The samples passed on are the upstream decoder's own.
  HRESULT hr = pin->NotifyAllocator(allocator, FALSE);
  if (FAILED(hr))
    return hr;
  // The caller receives a reference of its own, apart from the one the input pin holds.
  allocator->AddRef();
  *out = allocator;
  return S_OK;
}

HRESULT SimpleStreamSwitcherOutputPin::DecideBufferSize(
    IMemAllocator* allocator,
    ALLOCATOR_PROPERTIES* request) {
  // Nothing to request: DecideAllocator passes on an allocator whose buffers were already settled
  // upstream.
  return S_OK;
}

// Filter ----------------------------------------------------------------------

SimpleStreamSwitcher::SimpleStreamSwitcher(HRESULT* result)
    : base_classes_port::BaseFilter(L"StreamSwitcher", nullptr, filter_lock()) {
  HRESULT hr = S_OK;
  output_ = std::make_unique<SimpleStreamSwitcherOutputPin>(this, &hr);
  // Stops at the first failure and leaves the remaining inputs null, which is why Stop, Pause and
  // Run test each one.
  for (int i = 0; i < 2 && SUCCEEDED(hr); ++i)
    inputs_[i] = std::make_unique<SimpleStreamSwitcherInputPin>(this, i, &hr);
  if (result)
    *result = hr;
}

SimpleStreamSwitcher::~SimpleStreamSwitcher() = default;

HRESULT SimpleStreamSwitcher::NonDelegatingQueryInterface(REFIID iid,
                                                          void** out) {
  if (!out)
    return E_POINTER;
  if (IsEqualIID(iid, IID_IAMStreamSelect))
    return GetInterface(static_cast<IAMStreamSelect*>(this), out);
  return base_classes_port::BaseFilter::NonDelegatingQueryInterface(iid, out);
}

CBasePin* SimpleStreamSwitcher::GetPin(int n) {
  if (n == 0 || n == 1)
    return inputs_[n].get();
  return n == 2 ? output_.get() : nullptr;
}

STDMETHODIMP SimpleStreamSwitcher::Stop() {
  // Held threads are freed first, so that none is still waiting while the base class stops the
  // pins.
  for (auto& input : inputs_) {
    if (input)
      input->OnStop();
  }
  HRESULT hr = base_classes_port::BaseFilter::Stop();
  // A sample may have begun a new wait between the first pass and the state change. This pass
  // wakes it, and later ones see IsStopped() in Hold.
  for (auto& input : inputs_) {
    if (input)
      input->OnStop();
  }
  return hr;
}

STDMETHODIMP SimpleStreamSwitcher::Pause() {
  HRESULT hr = base_classes_port::BaseFilter::Pause();
  for (auto& input : inputs_) {
    if (input)
      input->OnPause();
  }
  return hr;
}

STDMETHODIMP SimpleStreamSwitcher::Run(REFERENCE_TIME start) {
  // The state changes before the events are set, so a thread woken from a paused wait finds
  // Paused() false and does not hold its sample a second time.
  HRESULT hr = base_classes_port::BaseFilter::Run(start);
  for (auto& input : inputs_) {
    if (input)
      input->OnRun();
  }
  return hr;
}

STDMETHODIMP SimpleStreamSwitcher::Count(DWORD* streams) {
  if (!streams)
    return E_POINTER;
  *streams = 2;
  return S_OK;
}

STDMETHODIMP SimpleStreamSwitcher::Info(LONG index,
                                        AM_MEDIA_TYPE** type,
                                        DWORD* flags,
                                        LCID* language,
                                        DWORD* group,
                                        WCHAR** name,
                                        IUnknown** object,
                                        IUnknown** inner) {
  return E_NOTIMPL;
}

STDMETHODIMP SimpleStreamSwitcher::Enable(LONG index, DWORD flags) {
  // Any index other than 0 means the second input, and flags is not consulted.
  const int32_t wanted = index != 0 ? 1 : 0;
  // Asking for the current track again returns here, without a flush or a gap in the sound.
  if (selected_.exchange(wanted) == wanted)
    return S_OK;
  delivering_ = -1;
  // What the renderer holds of the old stream goes (the flush also frees a
  // delivery of it waiting there); the new one starts from the playback
  // position with a discontinuity.
  output_->DeliverBeginFlush();
  REFERENCE_TIME position = 0;
  // A clock at 70000000 and a start time of 50000000 give position 20000000. While paused or
  // without a clock it stays 0, and OnSelected then drops nothing as late.
  if (IReferenceClock* clock = Clock()) {
    REFERENCE_TIME now = 0;
    if (!Paused() && SUCCEEDED(clock->GetTime(&now)))
      position = now - StartTime();
    clock->Release();
  }
  CAutoLock lock(&delivery_lock_);
  output_->DeliverEndFlush();
  // Must precede OnSelected: a thread just entering Hold may reset the event after the wake-up,
  // and then only IsDelivering() keeps it from waiting for the clock.
  delivering_ = wanted;
  inputs_[wanted]->OnSelected(position);
  return S_OK;
}

IReferenceClock* SimpleStreamSwitcher::Clock() {
  CAutoLock lock(filter_lock());
  // The reference is taken under the filter lock, so the clock cannot be replaced and freed
  // between the read and the AddRef.
  if (m_pClock)
    m_pClock->AddRef();
  return m_pClock;
}

REFERENCE_TIME SimpleStreamSwitcher::StartTime() {
  CAutoLock lock(filter_lock());
  return m_tStart;
}
