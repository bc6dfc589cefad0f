// The renderer that records what reaches it.

#include <string.h>

#include <algorithm>
#include <chrono>

#include "platform/dshow/test_filters.h"

namespace dshow_test {

// A rate of 0 makes CheckMediaType accept any sample rate; another value accepts only that one.
RecordingRenderer::RecordingRenderer(DWORD rate, LPUNKNOWN outer)
    : CBaseRenderer(GUID_NULL, L"recording renderer", outer, nullptr),
      rate_(rate) {}

// The object starts with no references, so the one added here belongs to the caller, who must
// release it. The non-delegating call counts on this object itself even when an outer object is
// given.
RecordingRenderer* RecordingRenderer::Create(DWORD rate, LPUNKNOWN outer) {
  auto* renderer = new RecordingRenderer(rate, outer);
  renderer->NonDelegatingAddRef();
  return renderer;
}

HRESULT RecordingRenderer::CheckMediaType(const CMediaType* pmt) {
  if (!IsMonoPcm16(pmt))
    return VFW_E_TYPE_NOT_ACCEPTED;
  WAVEFORMATEX format;
  memcpy(&format, pmt->Format(), sizeof(format));
  if (rate_ && format.nSamplesPerSec != rate_)
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT RecordingRenderer::DoRenderSample(IMediaSample* pMediaSample) {
  Event event;
  event.kind = Event::kSample;
  // GetTime also succeeds when a sample has a start time but no stop time, so has_time promises
  // only the start.
  event.has_time = SUCCEEDED(pMediaSample->GetTime(&event.start, &event.stop));
  // Zero is a valid media time, so -1 in both fields marks a sample that carries none.
  if (pMediaSample->GetMediaTime(&event.media_start, &event.media_stop) != S_OK)
    event.media_start = event.media_stop = -1;
  event.discontinuity = pMediaSample->IsDiscontinuity() == S_OK;
  BYTE* data = nullptr;
  pMediaSample->GetPointer(&data);
  // Mono 16-bit data has one value in every two bytes: 6 bytes give 3 values.
  LONG count = pMediaSample->GetActualDataLength() / 2;
  event.values.resize(static_cast<size_t>(count));
  if (count > 0)
    memcpy(event.values.data(), data, static_cast<size_t>(count) * 2);
  Record(std::move(event));
  return S_OK;
}

HRESULT RecordingRenderer::EndOfStream() {
  Event event;
  event.kind = Event::kEndOfStream;
  // Recorded before the base class acts, so a test woken by the completion it signals already
  // finds the event in the list. The flush and segment calls keep the same order.
  Record(event);
  return CBaseRenderer::EndOfStream();
}

HRESULT RecordingRenderer::BeginFlush() {
  Event event;
  event.kind = Event::kBeginFlush;
  Record(event);
  return CBaseRenderer::BeginFlush();
}

HRESULT RecordingRenderer::EndFlush() {
  Event event;
  event.kind = Event::kEndFlush;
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

void RecordingRenderer::OnReceiveFirstSample(IMediaSample*) {
  ++first_samples_;
}

void RecordingRenderer::Record(Event event) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back(std::move(event));
  changed_.notify_all();
}

// Returns a copy, so a test can examine it while more events arrive.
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

// The predicate runs with the mutex held, so it must not call Events or Count, which lock the same
// mutex. On a timeout the result is what the predicate says at that moment.
bool RecordingRenderer::WaitFor(
    const std::function<bool(const std::vector<Event>&)>& done,
    DWORD timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return done(events_); });
}

bool RecordingRenderer::WaitForCount(Event::Kind kind,
                                     int count,
                                     DWORD timeout_ms) {
  // Counts in place because Count would lock the mutex that WaitFor already holds here.
  return WaitFor(
      [&](const std::vector<Event>& events) {
        return std::count_if(
                   events.begin(), events.end(),
                   [kind](const Event& e) { return e.kind == kind; }) >= count;
      },
      timeout_ms);
}

}  // namespace dshow_test
