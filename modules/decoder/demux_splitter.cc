/*
 * Turns a file read through an IAsyncReader into timed, compressed audio packets, one output pin
 * for each audio stream that can be described. Connecting the input opens the demuxer and makes
 * the pins, and pausing from the stopped state starts the demux thread. That thread seeks if asked
 * to, queues a new segment, then stamps and queues packets, waiting whenever it gets too far ahead
 * of playback. Stop and Reposition share abort_ with it: they set the flag, wake whatever it may
 * be waiting in, and join it before they change the position or seek_pending_.
 */
#include "modules/decoder/demux_splitter.h"

#include <pthread.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>

#include "modules/decoder/codec_media_type.h"
#include "modules/decoder/pin_source.h"

namespace codec_module {

namespace {

// Reads that fail in a row before the stream is given up: a damaged stretch
// is skipped, a file that no longer reads ends.
constexpr int kMaxReadErrors = 64;
// Lossy decoders need what comes before a position to decode it well.
constexpr int64_t kLossyPreroll = 1000000;  // 100 ms.
// A packet larger than an uncompressed frame of 32-bit samples is not
// expected; beyond it the allocator grows.
constexpr int64_t kMaxBufferHint = 16 * 1024 * 1024;

// Bytes for one decoded frame at 4 bytes a sample: 4608 samples of 6 channels give 110592. A codec
// without a fixed frame size counts as 8192 samples, so stereo gives 65536. The product is 64-bit,
// so the cap applies before the value is narrowed to int.
int BufferHint(const AVCodecParameters* codec) {
  const int64_t frame = codec->frame_size > 0 ? codec->frame_size : 8192;
  return static_cast<int>(std::min<int64_t>(
      frame * codec->ch_layout.nb_channels * 4, kMaxBufferHint));
}

}  // namespace

// What the source calls when a read has to wait: starving playback is told
// at once. The source may hold it beyond the splitter, so it is an object
// of its own, detached when the splitter goes.
class DemuxSplitter::WaitListener final : public IAsyncCallback,
                                          private ModuleObject {
 public:
  explicit WaitListener(SplitterBuffering* buffering) : buffering_(buffering) {}

  // Takes the mutex that Invoke holds throughout its call, so once this returns no call into the
  // buffering object is running and later ones do nothing.
  void Detach() {
    std::lock_guard<std::mutex> lock(mutex_);
    buffering_ = nullptr;
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (!IsEqualIID(iid, IID_IUnknown)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *out = static_cast<IUnknown*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because the object may be gone by the time it is returned.
    const ULONG left = --references_;
    if (!left)
      delete this;
    return left;
  }
  STDMETHODIMP Invoke(int32_t) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (buffering_)
      buffering_->CheckUnderrun();
    return S_OK;
  }

 private:
  ~WaitListener() = default;

  // Starts at one for the splitter's own reference, which its destructor gives back.
  std::atomic<ULONG> references_{1};
  std::mutex mutex_;
  SplitterBuffering* buffering_;
};

// static
HRESULT DemuxSplitter::Create(const void* row,
                              IUnknown* outer,
                              REFIID iid,
                              void** out) {
  DemuxSplitter* filter =
      new DemuxSplitter(*static_cast<const SplitterRow*>(row), outer);
  // Holds the filter during the query. If the query fails, the release below destroys the filter;
  // if it succeeds, the caller's reference keeps it.
  filter->NonDelegatingAddRef();
  const HRESULT hr = filter->NonDelegatingQueryInterface(iid, out);
  filter->NonDelegatingRelease();
  return hr;
}

DemuxSplitter::DemuxSplitter(const SplitterRow& row, IUnknown* outer)
    : CBaseFilter(row.filter_name, outer, &filter_lock_, row.clsid),
      row_(row),
      buffering_([this] { return SourceStillArriving(); }),
      wait_listener_(new WaitListener(&buffering_)) {
  HRESULT hr = S_OK;
  input_.reset(new SplitterInputPin(this, this, &filter_lock_, &hr));
}

STDMETHODIMP DemuxSplitter::NonDelegatingQueryInterface(REFIID iid,
                                                        void** out) {
  if (!out)
    return E_POINTER;
  if (IsEqualIID(iid, IID_IBufferingControl))
    return GetInterface(static_cast<IBufferingControl*>(this), out);
  return CBaseFilter::NonDelegatingQueryInterface(iid, out);
}

DemuxSplitter::~DemuxSplitter() {
  // The thread uses the pins and the demuxer, so it has to end before any of them is destroyed.
  if (thread_.joinable()) {
    abort_ = true;
    if (demuxer_)
      demuxer_->Abort();
    thread_.join();
  }
  outputs_.clear();
  retired_.clear();
  if (reader_)
    reader_->Release();
  if (source_buffering_)
    source_buffering_->Release();
  // The source may still hold the listener, so it is cut off from buffering_ before the splitter's
  // reference is dropped.
  wait_listener_->Detach();
  wait_listener_->Release();
}

int DemuxSplitter::GetPinCount() {
  return 1 + static_cast<int>(outputs_.size());
}

// The output pins come first, so a walk that disconnects every pin in turn
// reaches them before the input, whose disconnection removes them.
CBasePin* DemuxSplitter::GetPin(int n) {
  // With two outputs, 0 and 1 are the outputs, 2 is the input and 3 gives null.
  const int outputs = static_cast<int>(outputs_.size());
  if (n == outputs)
    return input_.get();
  if (n < 0 || n > outputs)
    return nullptr;
  return outputs_[n].get();
}

HRESULT DemuxSplitter::OnInputConnected(IPin* peer, IAsyncReader* reader) {
  demuxer_ = Demuxer::Open(SourceOfPin(peer, reader), row_.formats, true);
  if (!demuxer_)
    return VFW_E_INVALID_MEDIA_TYPE;
  // A failure here leaves no reference to undo, as the reader is only referenced once the pins
  // exist.
  if (!MakeOutputPins()) {
    RemoveOutputPins();
    demuxer_.reset();
    return VFW_E_INVALID_MEDIA_TYPE;
  }
  preroll_ = ComputePreroll();
  reader_ = reader;
  reader_->AddRef();
  // Optional: a source without this interface leaves the pointer null, and no listener is then
  // registered.
  if (FAILED(reader->QueryInterface(
          IID_ISourceStreamBuffering,
          reinterpret_cast<void**>(&source_buffering_)))) {
    source_buffering_ = nullptr;
  }
  segment_start_ = 0;
  current_ = 0;
  sought_ = -1;
  stop_ = -1;
  // A demuxer just opened is read from where it stands, so the first start needs no seek.
  seek_pending_ = false;
  IncrementPinVersion();
  return S_OK;
}

void DemuxSplitter::OnInputDisconnected() {
  RemoveOutputPins();
  demuxer_.reset();
  if (reader_) {
    reader_->Release();
    reader_ = nullptr;
  }
  if (source_buffering_) {
    source_buffering_->Release();
    source_buffering_ = nullptr;
  }
  IncrementPinVersion();
}

void DemuxSplitter::RemoveOutputPins() {
  for (auto& pin : outputs_) {
    // The peer is disconnected first, while this pin's connection still keeps the pointer to it
    // valid.
    if (IPin* peer = pin->GetConnected()) {
      peer->Disconnect();
      pin->Disconnect();
    }
    retired_.push_back(std::move(pin));
  }
  outputs_.clear();
}

bool DemuxSplitter::MakeOutputPins() {
  // The bit rate of the whole file describes a stream only when it is the sole audio stream; with
  // two or more, 0 is passed.
  const int64_t file_bit_rate =
      demuxer_->audio_streams().size() == 1 ? demuxer_->bit_rate() : 0;
  for (int index : demuxer_->audio_streams()) {
    const AVStream* stream = demuxer_->stream(index);
    CMediaType type;
    if (!MakeStreamMediaType(stream, file_bit_rate, &type))
      continue;
    std::wstring name = L"Audio";
    // Numbered by the pins made so far, so a skipped stream leaves no gap: "Audio", "Audio 2",
    // "Audio 3".
    if (!outputs_.empty())
      name += L" " + std::to_wstring(outputs_.size() + 1);
    HRESULT hr = S_OK;
    // The pin is stored before its result is checked, so on failure the caller's RemoveOutputPins
    // takes care of it too.
    outputs_.emplace_back(
        new SplitterOutputPin(this, &filter_lock_, this, name.c_str(), index,
                              type, BufferHint(stream->codecpar), &hr));
    if (FAILED(hr))
      return false;
  }
  return !outputs_.empty();
}

STDMETHODIMP DemuxSplitter::Pause() {
  CAutoLock control(&control_lock_);
  bool start = false;
  {
    CAutoLock lock(&filter_lock_);
    // Read before the base class changes the state. Going from running to paused finds the thread
    // already there and must not start a second one.
    start = m_State == State_Stopped && demuxer_;
    const HRESULT hr = CBaseFilter::Pause();
    if (FAILED(hr))
      return hr;
  }
  if (start)
    StartDemuxing();
  return S_OK;
}

STDMETHODIMP DemuxSplitter::Stop() {
  CAutoLock control(&control_lock_);
  // A read waiting for bytes ends, and decommitting the allocators ends a
  // delivery waiting for a buffer, before the thread is waited for.
  abort_ = true;
  if (demuxer_)
    demuxer_->Abort();
  if (reader_)
    reader_->BeginFlush();
  buffering_.Wake();
  HRESULT hr;
  {
    // Released again before the thread is joined: the demux thread may need this lock to grow an
    // allocator, and joining while holding it would deadlock.
    CAutoLock lock(&filter_lock_);
    hr = CBaseFilter::Stop();
  }
  StopDemuxing();
  for (auto& pin : outputs_)
    pin->JoinDelivery();
  // The next start demuxes from the segment's start again.
  seek_pending_ = true;
  return hr;
}

void DemuxSplitter::StartDemuxing() {
  abort_ = false;
  thread_ = std::thread(&DemuxSplitter::DemuxLoop, this);
}

void DemuxSplitter::StopDemuxing() {
  abort_ = true;
  buffering_.Wake();
  if (demuxer_)
    demuxer_->Abort();
  if (reader_)
    reader_->BeginFlush();
  if (thread_.joinable())
    thread_.join();
  // The flush and the demuxer's abort are lifted only after the join; any earlier, the thread
  // could go back into a blocking read.
  if (reader_)
    reader_->EndFlush();
  if (demuxer_)
    demuxer_->ClearAbort();
  abort_ = false;
}

HRESULT DemuxSplitter::Reposition(int64_t start, int64_t stop) {
  CAutoLock control(&control_lock_);
  // The pins' faces each pass the graph's seek on.
  if (start == sought_ && stop == stop_)
    return S_OK;
  stop_ = stop;
  sought_ = start;
  // With no thread to restart, the position is only recorded, and the next start seeks to it.
  if (!demuxer_ || IsStopped()) {
    segment_start_ = start;
    current_ = start;
    seek_pending_ = true;
    return S_OK;
  }
  // Downstream lets go of a delivery first, so the threads can see the
  // stop.
  for (auto& pin : outputs_) {
    if (pin->IsConnected())
      pin->DeliverBeginFlush();
  }
  StopDemuxing();
  for (auto& pin : outputs_) {
    if (pin->IsConnected())
      pin->StopDelivery();
  }
  // Downstream accepts data again only now that both the demux thread and the deliveries have
  // stopped, so no packet from before the seek can follow the flush.
  for (auto& pin : outputs_) {
    if (pin->IsConnected()) {
      pin->DeliverEndFlush();
      pin->RestartDelivery();
    }
  }
  segment_start_ = start;
  current_ = start;
  seek_pending_ = true;
  StartDemuxing();
  return S_OK;
}

int64_t DemuxSplitter::Duration() {
  return demuxer_ ? demuxer_->duration() : 0;
}

int64_t DemuxSplitter::StopPosition() {
  return stop_;
}

int64_t DemuxSplitter::CurrentPosition() {
  return current_;
}

// Takes the largest need among the streams, in 100 ns units. A seek_preroll of 3840 samples at
// 48000 Hz is 800000, so the floor of 1000000 wins; 9600 samples give 2000000. Lossless streams
// add nothing, and a codec without a descriptor is treated as lossy.
int64_t DemuxSplitter::ComputePreroll() const {
  int64_t preroll = 0;
  for (int index : demuxer_->audio_streams()) {
    const AVCodecParameters* codec = demuxer_->stream(index)->codecpar;
    const AVCodecDescriptor* descriptor =
        avcodec_descriptor_get(codec->codec_id);
    if (descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS))
      continue;
    int64_t own = kLossyPreroll;
    if (codec->seek_preroll > 0 && codec->sample_rate > 0) {
      own = std::max<int64_t>(
          own, av_rescale(codec->seek_preroll, 10000000, codec->sample_rate));
    }
    preroll = std::max(preroll, own);
  }
  return preroll;
}

// Null for a stream that has no pin, such as one MakeOutputPins skipped; the demux loop drops its
// packets.
SplitterOutputPin* DemuxSplitter::PinOfStream(int stream_index) {
  for (auto& pin : outputs_) {
    if (pin->stream_index() == stream_index)
      return pin.get();
  }
  return nullptr;
}

void DemuxSplitter::DeliverEndOfStream() {
  for (auto& pin : outputs_) {
    if (pin->IsConnected())
      pin->QueueEndOfStream();
  }
  buffering_.OnEndOfStream();
}

// A missing reader or a failed length query counts as still arriving; only equal total and
// available lengths say that the source is complete.
bool DemuxSplitter::SourceStillArriving() {
  LONGLONG total = 0;
  LONGLONG available = 0;
  return !reader_ || FAILED(reader_->Length(&total, &available)) ||
         total != available;
}

void DemuxSplitter::ListenForWaitingReads() {
  // The source takes its own reference, given back after its one call.
  if (source_buffering_)
    source_buffering_->SetBufferingListener(wait_listener_);
}

// The state is read on each call, so a change between paused and running alters the budget from
// the next paced packet on. A read-ahead time of 10000000 allows 10000001 while running and
// 20000002 while paused.
void DemuxSplitter::PaceDemuxing() {
  int64_t budget = SplitterBuffering::ReadAheadTime() + 1;
  if (m_State == State_Paused)
    budget *= 2;
  buffering_.WaitForRoom(budget, abort_);
}

STDMETHODIMP_(int64_t) DemuxSplitter::GetReadAheadTime() {
  return SplitterBuffering::ReadAheadTime();
}

STDMETHODIMP_(int64_t) DemuxSplitter::GetBufferedTime() {
  return buffering_.BufferedTime();
}

STDMETHODIMP_(int64_t) DemuxSplitter::GetDuration() {
  return Duration();
}

STDMETHODIMP_(int64_t) DemuxSplitter::GetStartBufferSpan() {
  return SplitterBuffering::kStartBufferSpan;
}

// The read-ahead time is static in SplitterBuffering, so a change applies beyond this one
// splitter.
STDMETHODIMP DemuxSplitter::SetReadAheadTime(int64_t time) {
  return SplitterBuffering::SetReadAheadTime(time) ? S_OK : E_INVALIDARG;
}

STDMETHODIMP_(void)
DemuxSplitter::SetBufferingEventListener(IBufferingEventListener* listener) {
  buffering_.SetListener(listener);
}

// The span stays a second: the module's demuxers take no start buffer.
STDMETHODIMP DemuxSplitter::SetStartBufferSpan(int64_t span) {
  return span < 0 ? E_INVALIDARG : S_OK;
}

void DemuxSplitter::DemuxLoop() {
  pthread_setname_np(pthread_self(), "CodecDemux");
  const int64_t segment_start = segment_start_;
  buffering_.Reset();
  ListenForWaitingReads();
  if (seek_pending_) {
    seek_pending_ = false;
    // A start of 50000000 with a preroll of 1000000 asks for 49000000. If the seek fails, the pins
    // still get an end of stream, so downstream is not left waiting for data.
    if (!demuxer_->Seek(segment_start - preroll_)) {
      if (!abort_)
        DeliverEndOfStream();
      return;
    }
  }
  const int64_t stop = stop_;
  // The first connected pin's deliveries measure how far ahead demuxing is.
  SplitterOutputPin* reference = nullptr;
  for (auto& pin : outputs_) {
    if (!pin->IsConnected())
      continue;
    pin->QueueNewSegment(segment_start, stop >= 0 ? stop : Duration());
    if (!reference)
      reference = pin.get();
    // The other pins get an empty callback, which also clears one left from an earlier run when a
    // different pin was the reference.
    pin->set_delivered_callback(
        pin.get() == reference
            ? SplitterOutputPin::DeliveredCallback(
                  [this](int64_t at) { buffering_.OnDelivered(at); })
            : nullptr);
  }
  int errors = 0;
  while (!abort_) {
    PacketPtr packet(av_packet_alloc());
    const int result = packet ? demuxer_->ReadPacket(packet.get()) : -1;
    if (abort_)
      return;
    // Neither a packet nor an error: the read is repeated without counting towards the limit.
    if (result == AVERROR(EAGAIN))
      continue;
    if (result < 0) {
      if (result == AVERROR_EOF || ++errors >= kMaxReadErrors)
        break;
      continue;
    }
    // Only failures in a row count, so scattered damage never adds up to the limit.
    errors = 0;
    SplitterOutputPin* pin = PinOfStream(packet->stream_index);
    const AVStream* stream = demuxer_->stream(packet->stream_index);
    const int64_t time =
        packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    // INT64_MIN marks a packet without a time; it is still queued, but does not count in the
    // pacing.
    int64_t start = INT64_MIN;
    int64_t end = INT64_MIN;
    if (time != AV_NOPTS_VALUE) {
      // Taking off the demuxer's start time makes positions count from zero even when the file's
      // timestamps do not.
      const int64_t absolute =
          ToGraphTime(time, stream->time_base) - demuxer_->start_time();
      current_ = absolute;
      // Something has now been demuxed, so a further seek to the same start is carried out rather
      // than taken for a repeat.
      sought_ = -1;
      if (stop >= 0 && absolute >= stop)
        break;
      // Relative to the segment, so preroll packets are negative: 49000000 in a segment from
      // 50000000 becomes -1000000.
      start = absolute - segment_start;
      end = start + ToGraphTime(packet->duration, stream->time_base);
    }
    // A stream nobody renders is read and dropped.
    if (!pin || !pin->IsConnected())
      continue;
    pin->QueuePacket(std::move(packet), start, end);
    // Only the reference pin's packets are measured, since its deliveries are what they are
    // compared with.
    if (pin == reference && start != INT64_MIN) {
      buffering_.OnDemuxed(end);
      PaceDemuxing();
    }
  }
  // Reached at the end of the file, at the stop position or after too many errors. An aborted run
  // sends no end of stream, because a stop or a seek is under way.
  if (!abort_)
    DeliverEndOfStream();
}

}  // namespace codec_module
