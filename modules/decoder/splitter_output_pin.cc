/*
 * Carries one stream's compressed packets from a queue to the connected input pin. The Queue
 * methods push items; DeliveryLoop pops them on its own thread and turns them into samples, new
 * segments or an end of stream. Active starts that thread, while Inactive just closes the queue,
 * so JoinDelivery has to follow once the filter's lock is free: DeliverPacket may need that lock
 * to grow the allocator. The offered media type is fixed at construction, but the IGetAudioInfo
 * answers come from the current connection's type.
 */
#include "modules/decoder/splitter_output_pin.h"

#include <pthread.h>
#include <string.h>

#include <algorithm>
#include <utility>

namespace codec_module {

namespace {

constexpr LONG kBuffers = 4;
constexpr LONG kMinBufferSize = 64 * 1024;

}  // namespace

SplitterOutputPin::SplitterOutputPin(CBaseFilter* filter,
                                     CCritSec* lock,
                                     SeekingTarget* seeking,
                                     const wchar_t* name,
                                     int stream_index,
                                     const CMediaType& type,
                                     int buffer_hint,
                                     HRESULT* result)
    : CBaseOutputPin(L"Splitter output", filter, lock, result, name),
      stream_index_(stream_index),
      type_(type),
      buffer_hint_(buffer_hint),
      seeking_(GetOwner(), seeking) {}

// A graph stops its filters before letting them go; a pin dropped while
// active still ends its thread.
SplitterOutputPin::~SplitterOutputPin() {
  StopDelivery();
}

STDMETHODIMP SplitterOutputPin::NonDelegatingQueryInterface(REFIID iid,
                                                            void** out) {
  if (!out)
    return E_POINTER;
  if (IsEqualIID(iid, IID_IMediaSeeking))
    return GetInterface(static_cast<IMediaSeeking*>(&seeking_), out);
  if (IsEqualIID(iid, IID_IGetAudioInfo))
    return GetInterface(static_cast<IGetAudioInfo*>(this), out);
  return CBaseOutputPin::NonDelegatingQueryInterface(iid, out);
}

HRESULT SplitterOutputPin::CheckMediaType(const CMediaType* type) {
  if (!type)
    return E_POINTER;
  // S_FALSE is a refusal here although SUCCEEDED accepts it, so callers must compare with S_OK.
  return *type == type_ ? S_OK : S_FALSE;
}

HRESULT SplitterOutputPin::GetMediaType(int position, CMediaType* type) {
  if (!type)
    return E_POINTER;
  if (position < 0)
    return E_INVALIDARG;
  if (position > 0)
    return VFW_S_NO_MORE_ITEMS;
  *type = type_;
  return S_OK;
}

HRESULT SplitterOutputPin::DecideBufferSize(IMemAllocator* allocator,
                                            ALLOCATOR_PROPERTIES* request) {
  if (!allocator || !request)
    return E_POINTER;
  request->cBuffers = std::max(request->cBuffers, kBuffers);
  // The largest of three wishes wins: a hint of 2,000 bytes still asks for 65,536, a hint of
  // 100,000 asks for 100,000 plus the header, and a larger downstream request stands.
  request->cbBuffer = std::max<LONG>(
      request->cbBuffer,
      std::max<LONG>(kMinBufferSize, buffer_hint_ + kPacketHeaderSize));
  request->cbAlign = std::max<LONG>(request->cbAlign, 1);
  ALLOCATOR_PROPERTIES actual = {};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr))
    return hr;
  // Fewer buffers than requested are accepted; a smaller buffer size is not.
  return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

HRESULT SplitterOutputPin::Active() {
  const HRESULT hr = CBaseOutputPin::Active();
  // The base class has committed the allocator by now, so the new thread can get buffers at once.
  if (SUCCEEDED(hr))
    RestartDelivery();
  return hr;
}

HRESULT SplitterOutputPin::Inactive() {
  // Closing the queue ends a wait for work, decommitting the allocator one
  // for a buffer; the filter's lock is held, which a growing allocator
  // takes, so the thread is joined later.
  queue_.Close();
  return CBaseOutputPin::Inactive();
}

void SplitterOutputPin::JoinDelivery() {
  // Lets this be called again, or before any start: join throws on a thread that is not joinable.
  if (thread_.joinable())
    thread_.join();
}

// Must not wait for a running thread while the caller holds the filter's lock, because
// DeliverPacket may be blocked on that same lock.
void SplitterOutputPin::StopDelivery() {
  queue_.Close();
  JoinDelivery();
}

void SplitterOutputPin::RestartDelivery() {
  // The old thread has to be joined first, since assigning over a joinable std::thread terminates
  // the process. The queue then opens before the new thread starts, whose loop ends at the first
  // failed Pop.
  StopDelivery();
  queue_.Open();
  thread_ = std::thread(&SplitterOutputPin::DeliveryLoop, this);
}

// Takes ownership of the packet. The item's kind is not set here, so this relies on the default
// kind of QueuedItem being the packet one.
void SplitterOutputPin::QueuePacket(PacketPtr packet,
                                    int64_t start,
                                    int64_t stop) {
  QueuedItem item;
  item.packet = std::move(packet);
  item.start = start;
  item.stop = stop;
  queue_.Push(std::move(item));
}

void SplitterOutputPin::QueueNewSegment(int64_t start, int64_t stop) {
  QueuedItem item;
  item.kind = QueuedItem::Kind::kNewSegment;
  item.start = start;
  item.stop = stop;
  queue_.Push(std::move(item));
}

void SplitterOutputPin::QueueEndOfStream() {
  QueuedItem item;
  item.kind = QueuedItem::Kind::kEndOfStream;
  queue_.Push(std::move(item));
}

void SplitterOutputPin::DeliveryLoop() {
  // Linux refuses thread names longer than 15 characters; this one has 13.
  pthread_setname_np(pthread_self(), "CodecDelivery");
  // Once downstream refuses (flushing, stopping or failing), nothing more
  // is sent until the next segment.
  bool refused = false;
  QueuedItem item;
  while (queue_.Pop(&item)) {
    HRESULT hr = S_OK;
    switch (item.kind) {
      case QueuedItem::Kind::kNewSegment:
        // Cleared before the call, so that a segment which is itself refused sets it again below.
        refused = false;
        hr = DeliverNewSegment(item.start, item.stop, 1.0);
        break;
      case QueuedItem::Kind::kEndOfStream:
        if (!refused)
          hr = DeliverEndOfStream();
        break;
      case QueuedItem::Kind::kPacket:
        if (refused)
          break;
        hr = DeliverPacket(item.packet.get(), item.start, item.stop, true);
        // A packet without times has no stop time to report.
        if (hr == S_OK && item.start != INT64_MIN && delivered_)
          delivered_(item.stop);
        break;
    }
    // S_FALSE counts as a refusal too: Receive returns it when downstream wants no more data,
    // which FAILED would miss.
    if (hr != S_OK)
      refused = true;
    // Frees the packet now; otherwise it would stay in memory while Pop waits for the next item.
    item.packet.reset();
  }
}

HRESULT SplitterOutputPin::GrowAllocator(LONG size) {
  if (!m_pAllocator)
    return VFW_E_NO_ALLOCATOR;
  ALLOCATOR_PROPERTIES properties = {};
  // Starts from the current properties so that buffer count, alignment and prefix stay as
  // negotiated and just the size changes.
  HRESULT hr = m_pAllocator->GetProperties(&properties);
  if (FAILED(hr))
    return hr;
  // The decoder gives each buffer back before its Receive returns, so none
  // is out now and the size can change without a flush.
  hr = m_pAllocator->Decommit();
  if (FAILED(hr))
    return hr;
  properties.cbBuffer = size;
  ALLOCATOR_PROPERTIES actual = {};
  hr = m_pAllocator->SetProperties(&properties, &actual);
  if (SUCCEEDED(hr))
    hr = m_pAllocator->Commit();
  return hr;
}

HRESULT SplitterOutputPin::DeliverPacket(const AVPacket* packet,
                                         int64_t start,
                                         int64_t stop,
                                         bool may_grow) {
  // A stream nobody renders is read and dropped.
  if (!IsConnected())
    return S_OK;
  const LONG size = static_cast<LONG>(kPacketHeaderSize) + packet->size;
  IMediaSample* sample = nullptr;
  HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
  if (FAILED(hr))
    return hr;
  if (sample->GetSize() < size) {
    // The short buffer goes back first, because the allocator cannot be resized while a buffer is
    // out.
    sample->Release();
    sample = nullptr;
    {
      // Keeps the filter from stopping between the IsStopped test and the Commit, which would
      // leave a stopped pin's allocator committed. The lock is let go before the next
      // GetDeliveryBuffer, as that call can block.
      CAutoLock lock(m_pLock);
      // Half as much again is spare room, so slightly larger packets need no further growth: a
      // size of 90,000 asks for 135,000.
      hr = may_grow && !IsStopped() ? GrowAllocator(size + size / 2)
                                    : VFW_E_WRONG_STATE;
    }
    if (SUCCEEDED(hr))
      hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr))
      return hr;
    if (sample->GetSize() < size) {
      sample->Release();
      return E_FAIL;
    }
  }
  BYTE* data = nullptr;
  hr = sample->GetPointer(&data);
  if (SUCCEEDED(hr)) {
    WritePacketHeader(TrimOfPacket(packet), data);
    memcpy(data + kPacketHeaderSize, packet->data, packet->size);
    hr = sample->SetActualDataLength(size);
  }
  if (SUCCEEDED(hr)) {
    if (start != INT64_MIN) {
      REFERENCE_TIME sample_start = start;
      // A stop before the start is raised to it: start 500 and stop 300 give a sample from 500 to
      // 500.
      REFERENCE_TIME sample_stop = std::max(stop, start);
      hr = sample->SetTime(&sample_start, &sample_stop);
    } else {
      hr = sample->SetTime(nullptr, nullptr);
    }
  }
  if (SUCCEEDED(hr))
    hr = sample->SetDiscontinuity(discontinuity_ ? TRUE : FALSE);
  if (SUCCEEDED(hr))
    hr = sample->SetSyncPoint((packet->flags & AV_PKT_FLAG_KEY) ? TRUE : FALSE);
  if (SUCCEEDED(hr)) {
    // Cleared only once the sample is ready, so a failure before this point keeps the mark for the
    // next packet.
    discontinuity_ = false;
    hr = Deliver(sample);
  }
  // Deliver leaves this reference with the caller, so it is released whether or not the peer took
  // the sample.
  sample->Release();
  return hr;
}

HRESULT SplitterOutputPin::DeliverNewSegment(REFERENCE_TIME start,
                                             REFERENCE_TIME stop,
                                             double rate) {
  discontinuity_ = true;
  return CBaseOutputPin::DeliverNewSegment(start, stop, rate);
}

// The pointer leads into the pin's own media type and is good only while the connection lasts. The
// size test covers the plain WAVEFORMATEX, not extra bytes behind it.
const WAVEFORMATEX* SplitterOutputPin::ConnectedFormat() const {
  if (!IsConnected() || !IsEqualGUID(m_mt.formattype, FORMAT_WaveFormatEx) ||
      !m_mt.pbFormat || m_mt.cbFormat < sizeof(WAVEFORMATEX)) {
    return nullptr;
  }
  return reinterpret_cast<const WAVEFORMATEX*>(m_mt.pbFormat);
}

// On failure |out| is left untouched.
template <typename T, typename Field>
HRESULT SplitterOutputPin::AnswerFormat(T* out, Field field) const {
  if (!out)
    return E_POINTER;
  const WAVEFORMATEX* format = ConnectedFormat();
  if (!format)
    return E_FAIL;
  *out = static_cast<T>(field(*format));
  return S_OK;
}

STDMETHODIMP SplitterOutputPin::GetBitrate(int32_t* bits_per_second) {
  return AnswerFormat(bits_per_second, [](const WAVEFORMATEX& format) {
    // The header counts bytes: 176,400 a second is answered as 1,411,200 bits.
    return int64_t{format.nAvgBytesPerSec} * 8;
  });
}

STDMETHODIMP SplitterOutputPin::GetChannels(int16_t* channels) {
  return AnswerFormat(
      channels, [](const WAVEFORMATEX& format) { return format.nChannels; });
}

STDMETHODIMP SplitterOutputPin::GetFormatTag(int16_t* tag) {
  // The unsigned tag is cast to a signed 16-bit value, so 0xFFFE is answered as -2.
  return AnswerFormat(
      tag, [](const WAVEFORMATEX& format) { return format.wFormatTag; });
}

STDMETHODIMP SplitterOutputPin::GetSampleRate(int32_t* rate) {
  return AnswerFormat(
      rate, [](const WAVEFORMATEX& format) { return format.nSamplesPerSec; });
}

STDMETHODIMP SplitterOutputPin::GetBitsPerSample(int16_t* bits) {
  return AnswerFormat(
      bits, [](const WAVEFORMATEX& format) { return format.wBitsPerSample; });
}

}  // namespace codec_module
