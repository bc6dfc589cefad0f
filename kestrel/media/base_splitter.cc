#include "kestrel/media/base_splitter.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>
#include <vector>

#include "base/start_trace.h"
#include "kestrel/foundation/exception_reporting.h"
#include "kestrel/foundation/global_player_config.h"

std::string SplitterThreadName(LPCWSTR name) {
  std::string narrow;
  for (const wchar_t* c = name; c && *c; ++c)
    narrow += (*c > 0 && *c < 0x80) ? static_cast<char>(*c) : '?';
  return narrow;
}

class BaseSplitter::DemuxTask : public RecycledTask {
 public:
  DemuxTask(BaseSplitter* splitter,
            DemuxStep step,
            const DemuxTokenRef& token,
            int64_t start)
      : splitter_(splitter), step_(step), token_(token), start_(start) {}

  void Run() override {
    switch (step_) {
      case DemuxStep::kStart:
        splitter_->StartDemuxing(token_);
        break;
      case DemuxStep::kLoop:
        splitter_->DemuxLoop(token_);
        break;
      case DemuxStep::kIdle:
        splitter_->OnIdle(token_);
        break;
      case DemuxStep::kSeekBarrier:
        splitter_->seek_barrier_.Signal();
        break;
      case DemuxStep::kSeek:
        splitter_->SeekTask(start_, token_);
        break;
    }
  }

 private:
  BaseSplitter* const splitter_;
  const DemuxStep step_;
  const DemuxTokenRef token_;
  const int64_t start_;
};

int64_t BaseSplitter::ConfigStartBuffer::GetStartBufferTime() {
  return GlobalPlayerConfig::GetInstance()->GetStartBufferTime();
}

BaseSplitter::BaseSplitter(LPCWSTR filter_name,
                           IUnknown* outer,
                           HRESULT* result)
    : base_classes_port::BaseFilter(filter_name, outer, filter_lock()),
      MediaSeeking(GetOwner()),
      BufferingControl(GetOwner()),
      input_pin_(this, filter_lock(), result),
      token_(std::make_shared<DemuxToken>()) {
  // Named after the class's name: the filter's own name only comes when it
  // joins a graph.
  demux_thread_ = std::make_unique<SETranslatedThread>(
      SplitterThreadName(filter_name).c_str());
}

BaseSplitter::~BaseSplitter() {
  current_token()->Cancel();
  wake_.Signal();
  demux_thread_->Stop();
  {
    CAutoLock lock(&pins_lock_);
    output_pins_.clear();
  }
  container_.reset();
  if (buffering_)
    buffering_->Release();
}

HRESULT BaseSplitter::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  if (IsEqualIID(iid, IID_IMediaSeeking))
    return GetInterface(static_cast<IMediaSeeking*>(this), out);
  if (IsEqualIID(iid, IID_IBufferingControl))
    return GetInterface(static_cast<IBufferingControl*>(this), out);
  if (IsEqualIID(iid, IID_IMediaTypeDetecting))
    return GetInterface(static_cast<IMediaTypeDetecting*>(this), out);
  return base_classes_port::BaseFilter::NonDelegatingQueryInterface(iid, out);
}

// State ----------------------------------------------------------------------

HRESULT BaseSplitter::Pause() {
  {
    CAutoLock lock(&demux_lock_);
    if (!DemuxThreadRunning()) {
      HRESULT result = S_OK;
      ForEachOutputPin([&result](BaseSplitterOutputPin* pin) {
        HRESULT hr = pin->Active();
        if (FAILED(hr) && SUCCEEDED(result))
          result = hr;
      });
      if (FAILED(result))
        return result;
      // Not waited for: the pins' threads start meanwhile, and the first
      // task waits in the thread for its loop.
      demux_thread_->StartWithoutWaiting();
      DemuxTokenRef token = std::make_shared<DemuxToken>();
      {
        CAutoLock token_lock(&token_lock_);
        token_->Cancel();
        token_ = token;
      }
      PostDemuxTask(FROM_HERE, DemuxStep::kStart, token);
    }
  }
  {
    CAutoLock lock(filter_lock());
    m_State = State_Paused;
  }
  // The budget doubles: a demux thread resting at the running budget reads
  // on.
  wake_.Signal();
  return S_OK;
}

HRESULT BaseSplitter::Run(REFERENCE_TIME start) {
  HRESULT hr = base_classes_port::BaseFilter::Run(start);
  // The budget is no longer doubled: a resting demux thread goes back to
  // its rounds.
  wake_.Signal();
  return hr;
}

HRESULT BaseSplitter::Stop() {
  {
    CAutoLock lock(&demux_lock_);
    if (DemuxThreadRunning()) {
      BeginFlush();
      demux_thread_->Stop();
      EndFlush();
      HRESULT result = S_OK;
      ForEachOutputPin([&result](BaseSplitterOutputPin* pin) {
        HRESULT hr = pin->Inactive();
        if (FAILED(hr) && SUCCEEDED(result))
          result = hr;
      });
      if (FAILED(result))
        return result;
    }
  }
  CAutoLock lock(filter_lock());
  m_State = State_Stopped;
  return S_OK;
}

int BaseSplitter::GetPinCount() {
  CAutoLock lock(&pins_lock_);
  return static_cast<int>(output_pins_.size()) + 1;
}

CBasePin* BaseSplitter::GetPin(int n) {
  if (n < 0)
    return nullptr;
  CAutoLock lock(&pins_lock_);
  const int outputs = static_cast<int>(output_pins_.size());
  if (n == outputs)
    return &input_pin_;
  if (n > outputs)
    return nullptr;
  auto it = output_pins_.begin();
  std::advance(it, n);
  return it->second.get();
}

// Connection -----------------------------------------------------------------

HRESULT BaseSplitter::OnInputDisconnected(CBasePin* pin, int32_t flag) {
  if (!pin)
    return E_POINTER;
  if (flag)
    return S_OK;
  RemoveOutputPins();
  IncrementPinVersion();
  if (buffering_) {
    buffering_->Release();
    buffering_ = nullptr;
  }
  container_.reset();
  set_duration(0);
  set_segment_start(0);
  set_current_position(0);
  return S_OK;
}

HRESULT BaseSplitter::OnInputConnected(CBasePin* pin, int32_t flag) {
  if (!pin)
    return E_POINTER;
  if (flag)
    return S_OK;
  if (IAsyncReader* source = reader()) {
    if (buffering_) {
      buffering_->Release();
      buffering_ = nullptr;
    }
    HRESULT hr = source->QueryInterface(IID_ISourceStreamBuffering,
                                        reinterpret_cast<void**>(&buffering_));
    if (FAILED(hr)) {
      buffering_ = nullptr;
      if (hr != E_NOINTERFACE)
        return hr;
    }
  }
  HRESULT hr = RemoveOutputPins();
  if (FAILED(hr))
    return hr;
  container_ = CreateContainer(&start_buffer_provider_);
  if (!container_)
    return VFW_E_INVALID_MEDIA_TYPE;
  if (!IsMediaTypeDetecting())
    container_->set_require_frame_at_start(false);
  if (!container_->Open()) {
    container_.reset();
    return VFW_E_INVALID_MEDIA_TYPE;
  }
  hr = CreateOutputPins();
  IncrementPinVersion();
  container_->set_start_buffer_span(GetStartBufferSpan());
  set_duration(container_->duration_known()
                   ? container_->duration()
                   : std::numeric_limits<int64_t>::max());
  set_segment_start(0);
  set_current_position(0);
  return hr;
}

HRESULT BaseSplitter::RemoveOutputPins() {
  if (!IsStopped())
    return VFW_E_NOT_STOPPED;
  CAutoLock lock(&pins_lock_);
  for (auto& entry : output_pins_) {
    BaseSplitterOutputPin* pin = entry.second.get();
    if (IPin* peer = pin->GetConnected()) {
      peer->Disconnect();
      pin->Disconnect();
    }
  }
  output_pins_.clear();
  return S_OK;
}

void BaseSplitter::AddOutputPin(std::unique_ptr<BaseSplitterOutputPin> pin) {
  CAutoLock lock(&pins_lock_);
  const int32_t track = pin->track_number();
  if (output_pins_.count(track))
    return;  // |pin| goes here.
  output_pins_[track] = std::move(pin);
}

// Buffering ------------------------------------------------------------------

void BaseSplitter::SetBufferingEventListener(
    IBufferingEventListener* listener) {
  // A local file never makes anyone wait, so nobody hears of buffering.
  IAsyncReader* source = reader();
  LONGLONG total = 0;
  LONGLONG available = 0;
  if (!source || FAILED(source->Length(&total, &available)) ||
      available != total) {
    StoreListener(listener);
  }
}

int64_t BaseSplitter::GetPreReadAmount() {
  return container_ ? container_->pre_read_amount() : 0;
}

int64_t BaseSplitter::GetContainerDuration() {
  return container_ ? container_->duration() : 0;
}

HRESULT BaseSplitter::Invoke(int32_t) {
  CheckUnderrun();
  return S_OK;
}

HRESULT BaseSplitter::SetMediaTypeDetecting(bool) {
  return E_NOTIMPL;
}

bool BaseSplitter::IsMediaTypeDetecting() {
  return true;
}

void BaseSplitter::InstallBufferingListener() {
  if (buffering_)
    buffering_->SetBufferingListener(static_cast<IAsyncCallback*>(this));
}

// Flushing, end of stream, segments -------------------------------------------

void BaseSplitter::BeginFlush() {
  current_token()->Cancel();
  wake_.Signal();
  // Unblocks a read the demux thread may be waiting in.
  if (IAsyncReader* source = reader())
    source->BeginFlush();
  ForEachOutputPin(
      [](BaseSplitterOutputPin* pin) { pin->DeliverBeginFlush(); });
}

void BaseSplitter::EndFlush() {
  if (IAsyncReader* source = reader())
    source->EndFlush();
  ForEachOutputPin([](BaseSplitterOutputPin* pin) { pin->DeliverEndFlush(); });
}

void BaseSplitter::EndOfStream() {
  OnEndOfStream();
  DemuxTokenRef token = current_token();
  ForEachOutputPin([&token](BaseSplitterOutputPin* pin) {
    pin->PostDelivery(nullptr, token);
  });
}

void BaseSplitter::NewSegment(int64_t start, int64_t stop, double rate) {
  ForEachOutputPin([=](BaseSplitterOutputPin* pin) {
    pin->DeliverNewSegment(start, stop, rate);
  });
  OnNewSegment();
}

// Demuxing -------------------------------------------------------------------

HRESULT BaseSplitter::StartContainer() {
  if (container_)
    container_->PrepareStreaming();
  return S_OK;
}

HRESULT BaseSplitter::SeekContainer(int64_t time) {
  return container_ && container_->Seek(time) ? S_OK : E_FAIL;
}

void BaseSplitter::StartDemuxing(const DemuxTokenRef& token) {
  // Stopped before it could start.
  if (token->cancelled())
    return;
  try {
    StartContainer();
    ResetBuffering();
    InstallBufferingListener();
    // A read that waits while the start buffer fills is reported at once.
    set_seeking(true);
    HRESULT hr = SeekContainer(segment_start());
    set_seeking(false);
    if (FAILED(hr)) {
      EndOfStream();
      return;
    }
    NewSegment(segment_start(), EffectiveStop(), 1.0);
    PostDemuxTask(FROM_HERE, DemuxStep::kLoop, token);
  } catch (const std::exception& caught) {
    CreateExceptionRecord(caught);
    set_seeking(false);
  }
}

void BaseSplitter::DemuxLoop(const DemuxTokenRef& token) {
  if (token->cancelled())
    return;
  try {
    const int64_t lead = buffered_end() - delivered_time();
    if (lead < kMinimumLead) {
      ReadAndContinue(token);
      return;
    }
    PauseBetweenRounds(lead, token);
    if (token->cancelled()) {
      ReadAndContinue(token);
      return;
    }
    if (lead < Budget()) {
      ReadAndContinue(token);
      return;
    }
    PostDemuxTask(FROM_HERE, DemuxStep::kIdle, token);
    PostDemuxTask(FROM_HERE, DemuxStep::kLoop, token);
  } catch (const std::exception& caught) {
    CreateExceptionRecord(caught);
    PostDemuxTask(FROM_HERE, DemuxStep::kLoop, token);
  }
}

int64_t BaseSplitter::Budget() {
  int64_t budget = GetReadAheadTime() + 1;
  if (m_State == State_Paused)
    budget *= 2;
  return budget;
}

void BaseSplitter::OnDelivered() {
  if (!resting_.load())
    return;
  // Not the paused budget: a paused filter delivers nothing.
  const int64_t refill_mark =
      std::max(kMinimumLead, GetReadAheadTime() + 1 - kRefillSpan);
  if (buffered_end() - delivered_time() < refill_mark)
    wake_.Signal();
}

bool BaseSplitter::MayRest(int64_t lead) {
  return !buffering_ && lead >= Budget();
}

void BaseSplitter::PauseBetweenRounds(int64_t lead,
                                      const DemuxTokenRef& token) {
  if (!MayRest(lead)) {
    // A source that is all there reads on to the budget without a pause:
    // a pause would only wake the thread once per packet.
    if (buffering_ || lead >= Budget())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return;
  }
  resting_ = true;
  // Checked again after announcing the rest: a change made before is seen
  // here, one made after signals the event. Every change the rest depends
  // on signals it (deliveries, Pause and Run, flushes, a new read-ahead
  // time), so a paused player's demux thread sleeps until one comes.
  if (!token->cancelled() && MayRest(buffered_end() - delivered_time()))
    wake_.Wait();
  resting_ = false;
}

void BaseSplitter::ReadAndContinue(const DemuxTokenRef& token) {
  if (ReadNextPackets(token) != 0)
    return;
  PostDemuxTask(FROM_HERE, DemuxStep::kLoop, token);
}

int32_t BaseSplitter::ReadNextPackets(const DemuxTokenRef& token) {
  if (!container_) {
    EndOfStream();
    return E_FAIL;
  }
  // The list's storage stays for the next read; the packets go back to the
  // container's pool once the pins are done with them.
  PacketList& packets = read_packets_;
  struct ClearOnExit {
    PacketList& list;
    ~ClearOnExit() { list.clear(); }
  } clear_on_exit{packets};
  packets.clear();
  if (!container_->NextPacket(&packets)) {
    EndOfStream();
    return E_FAIL;
  }
  if (packets.empty()) {
    EndOfStream();
    return 1;
  }
  for (const PacketRef& packet : packets) {
    if (packet->start() == kNoTime)
      continue;
    // Nothing after the packet that ended the stream goes out.
    if (RoutePacket(packet, token) != 0)
      return 1;
  }
  return 0;
}

HRESULT BaseSplitter::RoutePacket(const PacketRef& packet,
                                  const DemuxTokenRef& token) {
  if (token->cancelled())
    return S_FALSE;
  if (!packet)
    return E_UNEXPECTED;
  const int64_t start = packet->start();
  if (start == kNoTime) {
    EndOfStream();
    return E_FAIL;
  }
  set_current_position(start);
  const int64_t segment = segment_start();
  const int64_t stop = packet->stop();
  packet->set_times(start - segment,
                    stop == kNoTime ? kNoTime : stop - segment);
  if (stop_position() >= 0 && container_ && container_->duration_known() &&
      start >= stop_position()) {
    EndOfStream();
    return S_FALSE;
  }
  {
    CAutoLock lock(&pins_lock_);
    auto it = output_pins_.find(packet->track_number());
    // A track without a pin (one the splitter does not expose) is skipped;
    // stopping here would stall the other tracks without an end.
    if (it == output_pins_.end())
      return S_OK;
    base::MarkStartStageOnce("splitter_first_packet");
    it->second->PostDelivery(packet, token);
  }
  if (packet->track_number() == reference_track() && packet->stop() != kNoTime)
    UpdateBufferedEnd(packet->stop());
  return S_OK;
}

// Seeking --------------------------------------------------------------------

void BaseSplitter::OnPositionChange(int64_t start) {
  CAutoLock lock(&demux_lock_);
  if (!DemuxThreadRunning()) {
    set_segment_start(start);
    return;
  }
  seek_barrier_.Reset();
  BeginFlush();
  // Every task posted before this one has run once the barrier opens; the
  // flush above has unblocked any read they were waiting in.
  PostDemuxTask(FROM_HERE, DemuxStep::kSeekBarrier, nullptr);
  seek_barrier_.Wait();
  if (IAsyncReader* source = reader())
    source->EndFlush();
  DemuxTokenRef token = std::make_shared<DemuxToken>();
  {
    CAutoLock token_lock(&token_lock_);
    token_->Cancel();
    token_ = token;
  }
  PostDemuxTask(FROM_HERE, DemuxStep::kSeek, token, start);
}

void BaseSplitter::SeekTask(int64_t start, const DemuxTokenRef& token) {
  // A later seek overtook this one; it carries out its own.
  if (token->cancelled())
    return;
  set_segment_start(start);
  ResetBuffering();
  InstallBufferingListener();
  HRESULT hr = E_FAIL;
  try {
    hr = SeekContainer(start);
  } catch (const std::exception& caught) {
    CreateExceptionRecord(caught);
    hr = E_FAIL;
  }
  std::vector<std::shared_ptr<base::WaitableEvent>> flushes;
  ForEachOutputPin([&flushes](BaseSplitterOutputPin* pin) {
    flushes.push_back(pin->flush_event());
  });
  for (const auto& event : flushes)
    event->Wait();
  EndFlush();
  if (FAILED(hr)) {
    EndOfStream();
    return;
  }
  NewSegment(start, EffectiveStop(), 1.0);
  PostDemuxTask(FROM_HERE, DemuxStep::kLoop, token);
}

// Helpers --------------------------------------------------------------------

DemuxTokenRef BaseSplitter::current_token() const {
  CAutoLock lock(&token_lock_);
  return token_;
}

void BaseSplitter::PostDemuxTask(const tracked_objects::Location& from_here,
                                 DemuxStep step,
                                 const DemuxTokenRef& token,
                                 int64_t start) {
  if (!DemuxThreadRunning())
    return;
  // The demux thread's own posts (every round) reuse task storage; posts
  // from other threads are rare and must not race with them.
  MessageLoop* loop = demux_thread_->message_loop();
  TaskRecycler* recycler =
      loop && MessageLoop::current() == loop ? &demux_tasks_ : nullptr;
  demux_thread_->PostTask(from_here,
                          new (recycler) DemuxTask(this, step, token, start));
}

void BaseSplitter::ForEachOutputPin(
    const std::function<void(BaseSplitterOutputPin*)>& f) {
  CAutoLock lock(&pins_lock_);
  for (auto& entry : output_pins_)
    f(entry.second.get());
}

bool BaseSplitter::DemuxThreadRunning() const {
  return demux_thread_->IsRunning();
}
