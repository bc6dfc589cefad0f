// BaseSplitterOutputPin: the output pin of one track of a splitter. The
// demux thread posts packets to the pin's own delivery thread and never
// waits for downstream; the pin turns packets into samples, grows its
// allocator when a packet does not fit, keeps flushes and new segments in
// order with its queue, and paces itself against the splitter's other pins.

#ifndef KESTREL_MEDIA_BASE_SPLITTER_OUTPUT_PIN_H_
#define KESTREL_MEDIA_BASE_SPLITTER_OUTPUT_PIN_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "base/synchronization/waitable_event.h"
#include "base/task.h"
#include "base/threading/se_translated_thread.h"
#include "kestrel/foundation/base_classes_port.h"
#include "kestrel/media/demux_token.h"
#include "kestrel/media/media_seeking.h"
#include "kestrel/media/packet.h"
#include "kestrel/media/parallel_coordinator.h"
#include "kestrel/media/task_recycler.h"
#include "kestrel/splitter_interfaces.h"

class BaseSplitter;

class BaseSplitterOutputPin : public base_classes_port::BaseOutputPin,
                              public DelegatingMediaSeeking,
                              public ParallelCooperator,
                              public IGetAudioInfo {
 public:
  using MediaTypes = std::vector<std::shared_ptr<CMediaType>>;

  BaseSplitterOutputPin(BaseSplitter* splitter,
                        const MediaTypes& media_types,
                        LPCWSTR pin_name,
                        CCritSec* lock,
                        HRESULT* result,
                        int32_t track_number);
  ~BaseSplitterOutputPin() override;

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override;

  // Start and stop the delivery thread around the base behaviour.
  HRESULT Active() override;
  HRESULT Inactive() override;

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator,
                           ALLOCATOR_PROPERTIES* request) override;

  HRESULT DeliverBeginFlush() override;
  HRESULT DeliverEndFlush() override;
  HRESULT DeliverNewSegment(REFERENCE_TIME start,
                            REFERENCE_TIME stop,
                            double rate) override;

  // From the demux thread: a packet to deliver, or end of stream when
  // |packet| is null. Dropped when the delivery thread does not run.
  void PostDelivery(PacketRef packet, DemuxTokenRef token);

  // On the delivery thread.
  virtual HRESULT DeliverPacket(const PacketRef& packet,
                                const DemuxToken& token);
  virtual void OnFlush() {}
  virtual void OnEndFlush() {}

  // IGetAudioInfo: from the connection's WAVEFORMATEX.
  STDMETHODIMP GetBitrate(int32_t* bits_per_second) override;
  STDMETHODIMP GetChannels(int16_t* channels) override;
  STDMETHODIMP GetFormatTag(int16_t* tag) override;
  STDMETHODIMP GetSampleRate(int32_t* rate) override;
  STDMETHODIMP GetBitsPerSample(int16_t* bits) override;

  int32_t track_number() const { return track_number_; }
  // Signalled once the delivery thread has run every task posted before
  // the last flush. Shared with the splitter's seek task while it waits.
  std::shared_ptr<base::WaitableEvent> flush_event() const {
    return flush_event_;
  }

 protected:
  BaseSplitter* splitter() const { return splitter_; }

 private:
  class DeliveryTask;

  void RunDelivery(const PacketRef& packet, const DemuxTokenRef& token);
  // Under pin_lock_.
  bool PostToThread(Task* task);
  HRESULT GrowAllocator(LONG size);
  // The connection's WAVEFORMATEX, or null.
  const WAVEFORMATEX* ConnectedWaveFormat();

  // Storage of the delivery tasks, taken under pin_lock_; outlives the
  // thread that deletes them.
  TaskRecycler delivery_tasks_;
  std::unique_ptr<SETranslatedThread> thread_;
  CCritSec pin_lock_;
  BaseSplitter* const splitter_;
  MediaTypes media_types_;
  // Delivery thread only, but cleared by a new segment from the demux
  // thread before anything else is posted.
  std::atomic<bool> discontinuity_sent_{false};
  const int32_t track_number_;
  std::shared_ptr<base::WaitableEvent> flush_event_;
  const std::string thread_name_;
};

#endif  // KESTREL_MEDIA_BASE_SPLITTER_OUTPUT_PIN_H_
