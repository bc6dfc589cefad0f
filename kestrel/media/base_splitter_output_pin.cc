/*
 * Carries one track's packets from the demux thread to the connected peer on a delivery thread of
 * its own. The splitter queues each packet with the token it was read under; the delivery thread
 * checks that token, copies the payload into an allocator sample and sends it downstream. Flush
 * work goes through the same queue, so it runs behind deliveries already posted, and a shared
 * event tells a waiting seek that they are done. Delivered times flow back to the splitter, which
 * uses them to pace its reading.
 */
#include "kestrel/media/base_splitter_output_pin.h"

#include <string.h>

#include <thread>

#include "base/start_trace.h"
#include "kestrel/foundation/exception_reporting.h"
#include "kestrel/media/base_splitter.h"
#include "kestrel/media/closure_task.h"

// Holds its own packet reference, since the splitter clears its packet list after each read while
// this task may still be queued.
class BaseSplitterOutputPin::DeliveryTask : public RecycledTask {
 public:
  DeliveryTask(BaseSplitterOutputPin* pin,
               PacketRef packet,
               DemuxTokenRef token)
      : pin_(pin), packet_(std::move(packet)), token_(std::move(token)) {}

  void Run() override { pin_->RunDelivery(packet_, token_); }

 private:
  BaseSplitterOutputPin* const pin_;
  const PacketRef packet_;
  const DemuxTokenRef token_;
};

// The flush event is manual-reset and starts signalled, so a seek that waits on a pin with no
// flush under way passes straight through.
BaseSplitterOutputPin::BaseSplitterOutputPin(BaseSplitter* splitter,
                                             const MediaTypes& media_types,
                                             LPCWSTR pin_name,
                                             CCritSec* lock,
                                             HRESULT* result,
                                             int32_t track_number)
    : base_classes_port::BaseOutputPin(pin_name, splitter, lock, result),
      DelegatingMediaSeeking(static_cast<IPin*>(this)),
      ParallelCooperator(splitter),
      splitter_(splitter),
      media_types_(media_types),
      track_number_(track_number),
      flush_event_(std::make_shared<base::WaitableEvent>(true, true)),
      thread_name_(SplitterThreadName(pin_name)) {
  SetTarget(static_cast<MediaSeeking*>(splitter));
  thread_ = std::make_unique<SETranslatedThread>(thread_name_.c_str());
}

BaseSplitterOutputPin::~BaseSplitterOutputPin() {
  // Nobody may wait for a flush this pin will never finish.
  flush_event_->Signal();
  // Stopped while the members are still alive, since queued tasks hold a plain pointer to this
  // pin.
  thread_->Stop();
}

HRESULT BaseSplitterOutputPin::NonDelegatingQueryInterface(REFIID iid,
                                                           void** out) {
  if (!out)
    return E_POINTER;
  if (IsEqualIID(iid, IID_IGetAudioInfo))
    return GetInterface(static_cast<IGetAudioInfo*>(this), out);
  // Seeking through the graph reaches the splitter through its pins.
  if (IsEqualIID(iid, IID_IMediaSeeking))
    return GetInterface(static_cast<IMediaSeeking*>(this), out);
  return base_classes_port::BaseOutputPin::NonDelegatingQueryInterface(iid,
                                                                       out);
}

// The thread starts even for an unconnected pin, because the splitter posts packets and flush work
// to every pin; only the base class's part needs a connection.
HRESULT BaseSplitterOutputPin::Active() {
  {
    CAutoLock lock(&pin_lock_);
    // Not waited for: deliveries wait in the thread for its loop.
    if (!thread_->IsRunning())
      thread_->StartWithoutWaiting();
  }
  if (!IsConnected())
    return S_OK;
  CAutoLock lock(m_pLock);
  return base_classes_port::BaseOutputPin::Active();
}

HRESULT BaseSplitterOutputPin::Inactive() {
  HRESULT hr = S_OK;
  if (IsConnected()) {
    // Decommitting first releases a delivery waiting for a buffer, so the
    // thread below can end.
    CAutoLock lock(m_pLock);
    hr = base_classes_port::BaseOutputPin::Inactive();
  }
  // Taken after m_pLock has been released, as in Active the other way round, so neither method
  // nests the two locks. It is held while the thread stops, so code on the delivery thread must
  // not take it.
  CAutoLock lock(&pin_lock_);
  if (thread_->IsRunning())
    thread_->Stop();
  return hr;
}

HRESULT BaseSplitterOutputPin::CheckMediaType(const CMediaType* type) {
  if (!type)
    return E_POINTER;
  for (const auto& own : media_types_) {
    if (*own == *type)
      return S_OK;
  }
  return E_INVALIDARG;
}

// With two types, positions 0 and 1 return S_OK and 2 returns VFW_S_NO_MORE_ITEMS. That is a
// success code, so a caller has to compare with S_OK rather than test for failure.
HRESULT BaseSplitterOutputPin::GetMediaType(int position, CMediaType* type) {
  if (!type)
    return E_POINTER;
  if (position < 0)
    return E_INVALIDARG;
  if (static_cast<size_t>(position) >= media_types_.size())
    return VFW_S_NO_MORE_ITEMS;
  *type = *media_types_[position];
  return S_OK;
}

// The size is only a first guess, one byte when the type names no sample size; DeliverPacket
// enlarges the buffers when a payload does not fit.
HRESULT BaseSplitterOutputPin::DecideBufferSize(IMemAllocator* allocator,
                                                ALLOCATOR_PROPERTIES* request) {
  if (!allocator || !request)
    return E_POINTER;
  request->cBuffers = 4;
  request->cbBuffer =
      m_mt.lSampleSize > 0 ? static_cast<LONG>(m_mt.lSampleSize) : 1;
  ALLOCATOR_PROPERTIES actual = {};
  HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr))
    return hr;
  return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

// The splitter cancels the token before calling this, so deliveries still queued return at once
// and the two tasks posted here follow quickly. If either post fails, as with a thread that is not
// running, the event is signalled here; otherwise SeekTask would wait on it without end.
HRESULT BaseSplitterOutputPin::DeliverBeginFlush() {
  HRESULT hr = base_classes_port::BaseOutputPin::DeliverBeginFlush();
  CAutoLock lock(&pin_lock_);
  flush_event_->Reset();
  std::shared_ptr<base::WaitableEvent> event = flush_event_;
  if (!PostToThread(new ClosureTask([this] { OnFlush(); })) ||
      !PostToThread(new ClosureTask([event] { event->Signal(); }))) {
    event->Signal();
  }
  return hr;
}

HRESULT BaseSplitterOutputPin::DeliverEndFlush() {
  HRESULT hr = base_classes_port::BaseOutputPin::DeliverEndFlush();
  CAutoLock lock(&pin_lock_);
  PostToThread(new ClosureTask([this] { OnEndFlush(); }));
  return hr;
}

// On a seek, SeekTask has already waited for the flush event, so no delivery from before the seek
// is left to set the flag cleared here.
HRESULT BaseSplitterOutputPin::DeliverNewSegment(REFERENCE_TIME start,
                                                 REFERENCE_TIME stop,
                                                 double rate) {
  base_classes_port::BaseOutputPin::DeliverNewSegment(start, stop, rate);
  ResetForNewSegment();
  discontinuity_sent_ = false;
  return S_OK;
}

// A null packet asks for end of stream; it is queued like the others and so goes out after the
// packets posted before it.
void BaseSplitterOutputPin::PostDelivery(PacketRef packet,
                                         DemuxTokenRef token) {
  CAutoLock lock(&pin_lock_);
  PostToThread(new (&delivery_tasks_)
                   DeliveryTask(this, std::move(packet), std::move(token)));
}

// The callers here hold pin_lock_, which keeps Active and Inactive from starting or stopping the
// thread during the post.
bool BaseSplitterOutputPin::PostToThread(Task* task) {
  return thread_->PostTask(FROM_HERE, task);
}

// The demux loop and the other pins share this token, so cancelling it after a failure ends the
// reading and turns their queued deliveries into no-ops too.
void BaseSplitterOutputPin::RunDelivery(const PacketRef& packet,
                                        const DemuxTokenRef& token) {
  if (token->cancelled())
    return;
  try {
    HRESULT hr = S_OK;
    if (packet)
      hr = DeliverPacket(packet, *token);
    else if (IsConnected())
      hr = DeliverEndOfStream();
    // A failed delivery stops demuxing until the next seek or start.
    if (FAILED(hr))
      token->Cancel();
  } catch (const std::exception& caught) {
    // The thread goes on; the token stays as it was.
    CreateExceptionRecord(caught);
  }
}

HRESULT BaseSplitterOutputPin::DeliverPacket(const PacketRef& packet,
                                             const DemuxToken& token) {
  const Packet::Payload& payload = packet->payload();
  if (token.cancelled() || payload.empty())
    return S_OK;
  // A track nobody renders is read and dropped.
  if (!IsConnected())
    return S_OK;
  IMediaSample* sample = nullptr;
  // Waits while downstream holds all the buffers, until one comes back or the allocator is
  // decommitted.
  HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
  if (FAILED(hr))
    return hr;
  if (static_cast<size_t>(sample->GetSize()) < payload.size()) {
    // Given back before growing, because the allocator cannot be changed while a buffer is out.
    sample->Release();
    sample = nullptr;
    // Half as much again leaves room for somewhat larger packets later: a 60000 byte payload asks
    // for 90000 byte buffers.
    hr = GrowAllocator(static_cast<LONG>(payload.size() * 3 / 2));
    if (FAILED(hr))
      return hr;
    hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr))
      return hr;
    if (static_cast<size_t>(sample->GetSize()) < payload.size()) {
      sample->Release();
      return E_FAIL;
    }
  }
  // Packets dropped above leave the flag alone, so the mark lands on the first packet of the
  // segment that gets a buffer.
  if (!discontinuity_sent_) {
    packet->set_discontinuity(true);
    discontinuity_sent_ = true;
  }

  BYTE* data = nullptr;
  hr = sample->GetPointer(&data);
  if (SUCCEEDED(hr)) {
    memcpy(data, payload.data(), payload.size());
    hr = sample->SetActualDataLength(static_cast<LONG>(payload.size()));
  }
  const int64_t start = packet->start();
  REFERENCE_TIME stop = packet->stop();
  if (SUCCEEDED(hr)) {
    if (start != kNoTime) {
      REFERENCE_TIME sample_start = start;
      hr = sample->SetTime(&sample_start, &stop);
    } else {
      hr = sample->SetTime(nullptr, nullptr);
    }
  }
  if (SUCCEEDED(hr))
    hr = sample->SetMediaTime(nullptr, nullptr);
  if (SUCCEEDED(hr))
    hr = sample->SetDiscontinuity(packet->discontinuity());
  if (SUCCEEDED(hr))
    hr = sample->SetSyncPoint(packet->sync_point());
  // RoutePacket made the times relative to the segment start, so a packet from before the seek
  // target is negative. With the segment at 50000000 (5 s) and a packet at 46000000, the start is
  // -4000000 and the sample is marked as preroll.
  if (SUCCEEDED(hr))
    hr = sample->SetPreroll(start != kNoTime && start < 0);
  if (FAILED(hr)) {
    sample->Release();
    return hr;
  }

  const int64_t delivered = start != kNoTime ? stop : 0;
  if (!Update(delivered) && HasPeers())
    std::this_thread::yield();
  // Both ends of the buffered range follow the reference track: RoutePacket moves the end as it
  // queues a packet, and this moves the start as the packet goes out.
  if (track_number_ == splitter_->reference_track()) {
    splitter_->set_buffered_start(delivered);
    splitter_->CheckUnderrun();
  }
  base::MarkStartStageOnce("splitter_first_delivery");
  hr = Deliver(sample);
  sample->Release();
  // Called after a failed delivery as well: the new time was reported above either way, and a
  // resting demux thread may have to wake because of it.
  splitter_->OnDelivered();
  return hr;
}

// Changes the buffer size alone; the count and the other properties go back as they were read.
// Whether the new size took effect is left to DeliverPacket, which measures the next sample.
HRESULT BaseSplitterOutputPin::GrowAllocator(LONG size) {
  if (!m_pAllocator)
    return VFW_E_NO_ALLOCATOR;
  ALLOCATOR_PROPERTIES properties = {};
  HRESULT hr = m_pAllocator->GetProperties(&properties);
  if (FAILED(hr))
    return hr;
  // Outstanding buffers must come back before the allocator can change.
  if (properties.cBuffers > 1) {
    // The base versions are called on purpose. This pin's own override takes pin_lock_, which
    // Inactive holds while it waits for this very thread to end, and would queue flush work behind
    // the current delivery. With a single buffer no flush is needed, as DeliverPacket has just
    // released it.
    base_classes_port::BaseOutputPin::DeliverBeginFlush();
    base_classes_port::BaseOutputPin::DeliverEndFlush();
  }
  // An allocator refuses new properties while committed, hence decommit, set, commit; without the
  // final commit the next GetDeliveryBuffer would fail.
  hr = m_pAllocator->Decommit();
  if (FAILED(hr))
    return hr;
  properties.cbBuffer = size;
  ALLOCATOR_PROPERTIES actual = {};
  hr = m_pAllocator->SetProperties(&properties, &actual);
  if (FAILED(hr))
    return hr;
  return m_pAllocator->Commit();
}

// The result points into the pin's current media type, so it must not be kept past the connection.
// The size check comes before the cast because a shorter format block would be read past its end.
const WAVEFORMATEX* BaseSplitterOutputPin::ConnectedWaveFormat() {
  if (!IsConnected())
    return nullptr;
  if (!IsEqualGUID(m_mt.formattype, FORMAT_WaveFormatEx) ||
      m_mt.cbFormat < sizeof(WAVEFORMATEX) || !m_mt.pbFormat) {
    return nullptr;
  }
  return reinterpret_cast<const WAVEFORMATEX*>(m_mt.pbFormat);
}

// The format counts bytes per second: 16000 becomes 128000 bits. On failure the output is left
// untouched, as in the getters below.
HRESULT BaseSplitterOutputPin::GetBitrate(int32_t* bits_per_second) {
  if (!bits_per_second)
    return E_POINTER;
  const WAVEFORMATEX* format = ConnectedWaveFormat();
  if (!format)
    return E_FAIL;
  *bits_per_second = static_cast<int32_t>(format->nAvgBytesPerSec * 8);
  return S_OK;
}

HRESULT BaseSplitterOutputPin::GetChannels(int16_t* channels) {
  if (!channels)
    return E_POINTER;
  const WAVEFORMATEX* format = ConnectedWaveFormat();
  if (!format)
    return E_FAIL;
  *channels = static_cast<int16_t>(format->nChannels);
  return S_OK;
}

// The tag is unsigned in the format, so one above 0x7FFF comes out negative: 0xFFFE is returned as
// -2.
HRESULT BaseSplitterOutputPin::GetFormatTag(int16_t* tag) {
  if (!tag)
    return E_POINTER;
  const WAVEFORMATEX* format = ConnectedWaveFormat();
  if (!format)
    return E_FAIL;
  *tag = static_cast<int16_t>(format->wFormatTag);
  return S_OK;
}

HRESULT BaseSplitterOutputPin::GetSampleRate(int32_t* rate) {
  if (!rate)
    return E_POINTER;
  const WAVEFORMATEX* format = ConnectedWaveFormat();
  if (!format)
    return E_FAIL;
  *rate = static_cast<int32_t>(format->nSamplesPerSec);
  return S_OK;
}

// Passed on as it stands: a format that leaves the field at 0 gives S_OK with 0.
HRESULT BaseSplitterOutputPin::GetBitsPerSample(int16_t* bits) {
  if (!bits)
    return E_POINTER;
  const WAVEFORMATEX* format = ConnectedWaveFormat();
  if (!format)
    return E_FAIL;
  *bits = static_cast<int16_t>(format->wBitsPerSample);
  return S_OK;
}
