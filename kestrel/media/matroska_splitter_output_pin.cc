/*
 * Holds packets in a queue until their times are settled, then passes them to the base pin. In
 * DeliverPacket a timed packet closes the run before it: SpreadTail rewrites that run's times and
 * DeliverFront sends it on, keeping the new packet back. DeliverEndOfStream closes the last run
 * with the remaining duration, and OnFlush drops whatever is waiting.
 */
#include "kestrel/media/matroska_splitter_output_pin.h"

#include <algorithm>

MatroskaSplitterOutputPin::MatroskaSplitterOutputPin(
    BaseSplitter* splitter,
    const MediaTypes& media_types,
    LPCWSTR pin_name,
    CCritSec* lock,
    HRESULT* result,
    int32_t track_number,
    int64_t duration,
    bool min_cache)
    : BaseSplitterOutputPin(splitter,
                            media_types,
                            pin_name,
                            lock,
                            result,
                            track_number),
      duration_(duration),
      min_cache_(min_cache) {}

// Divides the span evenly over the last timed packet and its followers. A timed packet at 100 with
// two followers and an end of 400 gives n = 3 and step = 100, so the starts become 100, 200 and
// 300. If `end` is not later than the start, a step of 1 still keeps the starts rising.
void MatroskaSplitterOutputPin::SpreadTail(int64_t end) {
  // The last packet with a stored time and the run after it.
  size_t last = queue_.size();
  while (last > 0 && !queue_[last - 1]->third_flag())
    --last;
  if (last == 0)
    return;
  --last;
  const int64_t n = static_cast<int64_t>(queue_.size() - last);
  const int64_t from = queue_[last]->start();
  const int64_t step = end > from ? (end - from) / n : 1;
  for (int64_t k = 0; k < n; ++k) {
    const int64_t start = from + k * step;
    queue_[last + k]->set_times(start, start + step);
  }
}

HRESULT MatroskaSplitterOutputPin::DeliverFront(size_t keep,
                                                const DemuxToken& token) {
  while (queue_.size() > keep) {
    // The packet leaves the queue before delivery, so one that fails is not sent again; those
    // behind it stay queued.
    PacketRef packet = std::move(queue_.front());
    queue_.pop_front();
    HRESULT hr = BaseSplitterOutputPin::DeliverPacket(packet, token);
    if (FAILED(hr))
      return hr;
  }
  return S_OK;
}

HRESULT MatroskaSplitterOutputPin::DeliverPacket(const PacketRef& packet,
                                                 const DemuxToken& token) {
  if (packet->third_flag()) {
    const bool any_timed =
        std::any_of(queue_.begin(), queue_.end(),
                    [](const PacketRef& p) { return p->third_flag(); });
    if (!any_timed) {
      // Untimed frames without a timed one before them cannot be placed.
      queue_.clear();
    } else {
      SpreadTail(packet->start());
    }
    queue_.push_back(packet);
    untimed_run_ = 1;
  } else {
    queue_.push_back(packet);
    ++untimed_run_;
  }
  // The run counts the timed packet itself. After a timed packet it is 1, so everything older goes
  // out; each untimed packet raises both the queue and the number to keep, so nothing leaves until
  // the next time is known.
  return DeliverFront(static_cast<size_t>(std::max(hold_, untimed_run_)),
                      token);
}

HRESULT MatroskaSplitterOutputPin::DeliverEndOfStream() {
  // The duration counts from the start of the file but packet times count from the segment start:
  // with a duration of 1000 and a segment from 400, the run ends at 600.
  SpreadTail(duration_ - segment_start_.load());
  // The stream is ending in this segment: nothing cancels it any more.
  DemuxToken current;
  DeliverFront(0, current);
  // Discards what a failed delivery left behind; the end of stream is passed on either way.
  queue_.clear();
  untimed_run_ = 0;
  return BaseSplitterOutputPin::DeliverEndOfStream();
}

void MatroskaSplitterOutputPin::OnFlush() {
  queue_.clear();
  untimed_run_ = 0;
}

HRESULT MatroskaSplitterOutputPin::DeliverNewSegment(REFERENCE_TIME start,
                                                     REFERENCE_TIME stop,
                                                     double rate) {
  segment_start_ = start;
  return BaseSplitterOutputPin::DeliverNewSegment(start, stop, rate);
}
