// The renderer that records what reaches it.

#include <string.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "dshow_filters/test_filters.h"

namespace dshow_test {

// Logs samples, segments, flushes and stream ends in the order they arrive, and can slow or hold
// the rendering of samples. The streaming side appends through Record, while the test reads copies
// of the log or waits on it. One mutex guards both the log and the gate that holds samples, and
// one condition variable announces changes to either, so each waiter checks its own condition
// again when woken. Three factory methods choose which types are accepted and whether statistics
// are answered.
RecordingRenderer::RecordingRenderer(DWORD rate,
                                     bool any_audio,
                                     LPUNKNOWN outer,
                                     bool answers_stats,
                                     DWORD buffer_fullness)
    : CBaseRenderer(GUID_NULL, L"recording renderer", outer, nullptr),
      rate_(rate),
      any_audio_(any_audio),
      answers_stats_(answers_stats),
      buffer_fullness_(buffer_fullness) {}

RecordingRenderer* RecordingRenderer::Create(DWORD rate, LPUNKNOWN outer) {
  auto* renderer = new RecordingRenderer(rate, false, outer);
  renderer->NonDelegatingAddRef();
  return renderer;
}

// The rate of 0 has no effect here, because CheckMediaType returns before it looks at the rate.
RecordingRenderer* RecordingRenderer::CreateForAnyAudio() {
  auto* renderer = new RecordingRenderer(0, true, nullptr);
  renderer->NonDelegatingAddRef();
  return renderer;
}

RecordingRenderer* RecordingRenderer::CreateWithRendererStats(
    DWORD buffer_fullness) {
  auto* renderer =
      new RecordingRenderer(0, true, nullptr, true, buffer_fullness);
  renderer->NonDelegatingAddRef();
  return renderer;
}

STDMETHODIMP RecordingRenderer::NonDelegatingQueryInterface(REFIID riid,
                                                            void** ppv) {
  // Without statistics the request falls through to the base class, so the same class can also act
  // as a renderer that lacks this interface.
  if (answers_stats_ && IsEqualIID(riid, IID_IAMAudioRendererStats))
    return GetInterface(static_cast<IAMAudioRendererStats*>(this), ppv);
  return CBaseRenderer::NonDelegatingQueryInterface(riid, ppv);
}

// The parameter asked for is ignored. The first result pointer is required, the second may be
// null.
STDMETHODIMP RecordingRenderer::GetStatParam(DWORD,
                                             DWORD* pdwParam1,
                                             DWORD* pdwParam2) {
  if (!pdwParam1)
    return E_POINTER;
  *pdwParam1 = buffer_fullness_;
  if (pdwParam2)
    *pdwParam2 = 0;
  return S_OK;
}

HRESULT RecordingRenderer::CheckMediaType(const CMediaType* pmt) {
  // Only the major type is compared and the format block is not read, so compressed audio passes
  // as well.
  if (any_audio_)
    return IsEqualGUID(pmt->majortype, MEDIATYPE_Audio) ? S_OK : E_FAIL;
  if (!IsMonoPcm16(pmt))
    return VFW_E_TYPE_NOT_ACCEPTED;
  WAVEFORMATEX format;
  memcpy(&format, pmt->Format(), sizeof(format));
  if (rate_ && format.nSamplesPerSec != rate_)
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT RecordingRenderer::DoRenderSample(IMediaSample* pMediaSample) {
  // Sleeps before taking mutex_, so a long delay does not block the test's calls.
  if (int delay = delay_ms_)
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Set and announced before waiting, so that WaitUntilHeld can see the sample arrive.
    at_gate_ = true;
    changed_.notify_all();
    // Gives up the mutex while it waits, which lets AllowRenders and ReleaseRendering in. When
    // nothing is held it passes straight through.
    changed_.wait(lock, [this] { return !held_ || allowed_ > 0; });
    // A pass is used up only while held: after AllowRenders(2) two samples go through and the
    // third waits.
    if (held_)
      --allowed_;
    at_gate_ = false;
  }
  Event event;
  event.kind = Event::kSample;
  // SUCCEEDED also accepts the code for a sample with a start but no stop time, so has_time does
  // not prove that a real stop was set.
  event.has_time = SUCCEEDED(pMediaSample->GetTime(&event.start, &event.stop));
  if (pMediaSample->GetMediaTime(&event.media_start, &event.media_stop) != S_OK)
    event.media_start = event.media_stop = -1;
  event.discontinuity = pMediaSample->IsDiscontinuity() == S_OK;
  BYTE* data = nullptr;
  pMediaSample->GetPointer(&data);
  const LONG length = pMediaSample->GetActualDataLength();
  if (data && length > 0)
    event.bytes.assign(data, data + length);
  // An odd last byte stays in bytes but has no value: 5 bytes give 2 values.
  event.values.resize(event.bytes.size() / 2);
  if (!event.values.empty())
    memcpy(event.values.data(), event.bytes.data(), event.values.size() * 2);
  Record(std::move(event));
  return S_OK;
}

HRESULT RecordingRenderer::EndOfStream() {
  Event event;
  event.kind = Event::kEndOfStream;
  // Recorded before the base class can signal completion, so a test that has seen the graph
  // complete finds this event in the log.
  Record(event);
  return CBaseRenderer::EndOfStream();
}

HRESULT RecordingRenderer::BeginFlush() {
  // Recorded once the flush holds: a sample whose rendering began before it
  // (under the renderer's lock) is recorded before the flush, not after.
  const HRESULT hr = CBaseRenderer::BeginFlush();
  Event event;
  event.kind = Event::kBeginFlush;
  Record(event);
  return hr;
}

HRESULT RecordingRenderer::EndFlush() {
  Event event;
  event.kind = Event::kEndFlush;
  // Recorded while the base class still refuses samples, so no sample from after the flush can
  // come ahead of it in the log.
  Record(event);
  return CBaseRenderer::EndFlush();
}

HRESULT RecordingRenderer::NewSegment(REFERENCE_TIME tStart,
                                      REFERENCE_TIME tStop,
                                      double dRate) {
  Event event;
  event.kind = Event::kNewSegment;
  event.start = tStart;
  event.stop = tStop;
  Record(event);
  return CBaseRenderer::NewSegment(tStart, tStop, dRate);
}

void RecordingRenderer::HoldRendering() {
  std::lock_guard<std::mutex> lock(mutex_);
  held_ = true;
  // Passes left over from an earlier hold are dropped, so the next sample really does stop.
  allowed_ = 0;
}

void RecordingRenderer::AllowRenders(int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Adds to the passes not yet used instead of replacing them.
  allowed_ += count;
  changed_.notify_all();
}

void RecordingRenderer::ReleaseRendering() {
  std::lock_guard<std::mutex> lock(mutex_);
  held_ = false;
  changed_.notify_all();
}

// Requiring allowed_ to be 0 leaves out a sample that has been let through but has not woken yet.
bool RecordingRenderer::WaitUntilHeld(DWORD timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return held_ && at_gate_ && allowed_ == 0; });
}

// The base class calls this for a sample that arrives while paused. It is counted apart from the
// log, as a flush may drop that sample before it is rendered.
void RecordingRenderer::OnReceiveFirstSample(IMediaSample*) {
  ++first_samples_;
}

void RecordingRenderer::Record(Event event) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back(std::move(event));
  changed_.notify_all();
}

std::vector<RecordingRenderer::Event> RecordingRenderer::Events() {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

int RecordingRenderer::Count(Event::Kind kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(
      std::count_if(events_.begin(), events_.end(),
                    [kind](const Event& e) { return e.kind == kind; }));
}

// Replays the log and starts over at each flush: 160 bytes, a flush and then 80 bytes give the
// last 80.
std::vector<uint8_t> RecordingRenderer::Bytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<uint8_t> bytes;
  for (const Event& event : events_) {
    if (event.kind == Event::kBeginFlush)
      bytes.clear();
    if (event.kind == Event::kSample)
      bytes.insert(bytes.end(), event.bytes.begin(), event.bytes.end());
  }
  return bytes;
}

// The predicate runs with mutex_ held, so it must look only at the events passed to it; calling
// Events, Count or Bytes from it would lock the same mutex again.
bool RecordingRenderer::WaitFor(
    const std::function<bool(const std::vector<Event>&)>& done,
    DWORD timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return done(events_); });
}

// Counts over the whole log, which a flush does not clear, so a wait after a seek must include the
// events from before it.
bool RecordingRenderer::WaitForCount(Event::Kind kind,
                                     int count,
                                     DWORD timeout_ms) {
  return WaitFor(
      [&](const std::vector<Event>& events) {
        return std::count_if(
                   events.begin(), events.end(),
                   [kind](const Event& e) { return e.kind == kind; }) >= count;
      },
      timeout_ms);
}

}  // namespace dshow_test
