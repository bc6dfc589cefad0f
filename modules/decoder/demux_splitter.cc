#include "modules/decoder/demux_splitter.h"

#include <pthread.h>

#include <algorithm>
#include <string>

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

int BufferHint(const AVCodecParameters* codec) {
  const int64_t frame = codec->frame_size > 0 ? codec->frame_size : 8192;
  return static_cast<int>(std::min<int64_t>(
      frame * codec->ch_layout.nb_channels * 4, kMaxBufferHint));
}

}  // namespace

// static
HRESULT DemuxSplitter::Create(const void* row,
                              IUnknown* outer,
                              REFIID iid,
                              void** out) {
  DemuxSplitter* filter =
      new DemuxSplitter(*static_cast<const SplitterRow*>(row), outer);
  filter->NonDelegatingAddRef();
  const HRESULT hr = filter->NonDelegatingQueryInterface(iid, out);
  filter->NonDelegatingRelease();
  return hr;
}

DemuxSplitter::DemuxSplitter(const SplitterRow& row, IUnknown* outer)
    : CBaseFilter(row.filter_name, outer, &filter_lock_, row.clsid), row_(row) {
  HRESULT hr = S_OK;
  input_.reset(new SplitterInputPin(this, this, &filter_lock_, &hr));
}

DemuxSplitter::~DemuxSplitter() {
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
}

int DemuxSplitter::GetPinCount() {
  return 1 + static_cast<int>(outputs_.size());
}

// The output pins come first, so a walk that disconnects every pin in turn
// reaches them before the input, whose disconnection removes them.
CBasePin* DemuxSplitter::GetPin(int n) {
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
  if (!MakeOutputPins()) {
    RemoveOutputPins();
    demuxer_.reset();
    return VFW_E_INVALID_MEDIA_TYPE;
  }
  reader_ = reader;
  reader_->AddRef();
  segment_start_ = 0;
  current_ = 0;
  sought_ = -1;
  stop_ = -1;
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
  IncrementPinVersion();
}

void DemuxSplitter::RemoveOutputPins() {
  for (auto& pin : outputs_) {
    if (IPin* peer = pin->GetConnected()) {
      peer->Disconnect();
      pin->Disconnect();
    }
    retired_.push_back(std::move(pin));
  }
  outputs_.clear();
}

bool DemuxSplitter::MakeOutputPins() {
  const int64_t file_bit_rate =
      demuxer_->audio_streams().size() == 1 ? demuxer_->bit_rate() : 0;
  for (int index : demuxer_->audio_streams()) {
    const AVStream* stream = demuxer_->stream(index);
    CMediaType type;
    if (!MakeStreamMediaType(stream, file_bit_rate, &type))
      continue;
    std::wstring name = L"Audio";
    if (!outputs_.empty())
      name += L" " + std::to_wstring(outputs_.size() + 1);
    HRESULT hr = S_OK;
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
  HRESULT hr;
  {
    CAutoLock lock(&filter_lock_);
    hr = CBaseFilter::Stop();
  }
  StopDemuxing();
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
  if (demuxer_)
    demuxer_->Abort();
  if (reader_)
    reader_->BeginFlush();
  if (thread_.joinable())
    thread_.join();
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
  if (!demuxer_ || IsStopped()) {
    segment_start_ = start;
    current_ = start;
    seek_pending_ = true;
    return S_OK;
  }
  // Downstream lets go of a delivery first, so the thread can see the stop.
  for (auto& pin : outputs_) {
    if (pin->IsConnected())
      pin->DeliverBeginFlush();
  }
  StopDemuxing();
  for (auto& pin : outputs_) {
    if (pin->IsConnected())
      pin->DeliverEndFlush();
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

int64_t DemuxSplitter::Preroll() const {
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
      pin->DeliverEndOfStream();
  }
}

void DemuxSplitter::DemuxLoop() {
  pthread_setname_np(pthread_self(), "CodecDemux");
  const int64_t segment_start = segment_start_;
  if (seek_pending_) {
    seek_pending_ = false;
    if (!demuxer_->Seek(segment_start - Preroll())) {
      if (!abort_)
        DeliverEndOfStream();
      return;
    }
  }
  const int64_t stop = stop_;
  for (auto& pin : outputs_) {
    if (pin->IsConnected())
      pin->DeliverNewSegment(segment_start, stop >= 0 ? stop : Duration(), 1.0);
  }
  PacketPtr packet(av_packet_alloc());
  int errors = 0;
  while (!abort_) {
    const int result = packet ? demuxer_->ReadPacket(packet.get()) : -1;
    if (abort_)
      return;
    if (result == AVERROR(EAGAIN))
      continue;
    if (result < 0) {
      if (result == AVERROR_EOF || ++errors >= kMaxReadErrors)
        break;
      continue;
    }
    errors = 0;
    SplitterOutputPin* pin = PinOfStream(packet->stream_index);
    const AVStream* stream = demuxer_->stream(packet->stream_index);
    const int64_t time =
        packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    int64_t start = INT64_MIN;
    int64_t end = INT64_MIN;
    if (time != AV_NOPTS_VALUE) {
      const int64_t absolute =
          ToGraphTime(time, stream->time_base) - demuxer_->start_time();
      current_ = absolute;
      sought_ = -1;
      if (stop >= 0 && absolute >= stop)
        break;
      start = absolute - segment_start;
      end = start + ToGraphTime(packet->duration, stream->time_base);
    }
    const HRESULT hr =
        pin ? pin->DeliverPacket(packet.get(), start, end, true) : S_OK;
    av_packet_unref(packet.get());
    // Downstream refused (flushing, stopping or failing): nothing more is
    // sent until the next start or seek.
    if (hr != S_OK)
      return;
  }
  if (!abort_)
    DeliverEndOfStream();
}

}  // namespace codec_module
