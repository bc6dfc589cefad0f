// MatroskaSplitterOutputPin: the output pin of one Matroska track. Only the
// first frame of a laced block carries a time in the file; the pin holds
// the later frames back until the next timed frame arrives and spreads
// them evenly between the two times (up to the duration at the end).

#ifndef KESTREL_MEDIA_MATROSKA_SPLITTER_OUTPUT_PIN_H_
#define KESTREL_MEDIA_MATROSKA_SPLITTER_OUTPUT_PIN_H_

#include <stdint.h>

#include <atomic>

#include "kestrel/media/base_splitter_output_pin.h"
#include "kestrel/media/packet.h"

class MatroskaSplitterOutputPin : public BaseSplitterOutputPin {
 public:
  MatroskaSplitterOutputPin(BaseSplitter* splitter,
                            const MediaTypes& media_types,
                            LPCWSTR pin_name,
                            CCritSec* lock,
                            HRESULT* result,
                            int32_t track_number,
                            int64_t duration,
                            bool min_cache);

  // Delivery thread.
  HRESULT DeliverPacket(const PacketRef& packet,
                        const DemuxToken& token) override;
  HRESULT DeliverEndOfStream() override;
  void OnFlush() override;
  // Demux thread.
  HRESULT DeliverNewSegment(REFERENCE_TIME start,
                            REFERENCE_TIME stop,
                            double rate) override;

  bool min_cache() const { return min_cache_; }

 private:
  // Gives the untimed packets after the last timed one the times between
  // that one's start and `end`.
  void SpreadTail(int64_t end);
  HRESULT DeliverFront(size_t keep, const DemuxToken& token);

  const int64_t duration_;
  const bool min_cache_;
  // Delivery thread only.
  PacketList queue_;
  const int32_t hold_ = 1;
  int32_t untimed_run_ = 0;
  std::atomic<int64_t> segment_start_{0};
};

#endif  // KESTREL_MEDIA_MATROSKA_SPLITTER_OUTPUT_PIN_H_
