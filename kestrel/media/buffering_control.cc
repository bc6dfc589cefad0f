/*
 * Keeps a window of media time between two atomic marks, buffered_start_ and buffered_end_, and
 * turns its length into begin and end events for one listener. CheckUnderrun raises buffering_
 * when the window gets short, and UpdateBufferedEnd clears it once the window exceeds the
 * read-ahead time. The distance between those two limits keeps the events from flickering.
 * IUnknown calls pass to the owner, so no reference count is kept here.
 */
#include "kestrel/media/buffering_control.h"

#include "kestrel/foundation/global_player_config.h"

HRESULT BufferingControl::QueryInterface(REFIID iid, void** out) {
  return owner_->QueryInterface(iid, out);
}

ULONG BufferingControl::AddRef() {
  return owner_->AddRef();
}

ULONG BufferingControl::Release() {
  return owner_->Release();
}

int64_t BufferingControl::GetReadAheadTime() {
  return GlobalPlayerConfig::GetInstance()->GetReadAheadTime();
}

int64_t BufferingControl::GetBufferedTime() {
  return buffered_end_ - buffered_start_;
}

int64_t BufferingControl::GetDuration() {
  return GetContainerDuration();
}

int64_t BufferingControl::GetStartBufferSpan() {
  return start_buffer_span_;
}

HRESULT BufferingControl::SetReadAheadTime(int64_t time) {
  // A time below the minimum still changes the shared setting: 39999999 stores 40000000 and
  // returns E_INVALIDARG.
  if (time < kMinReadAheadTime) {
    GlobalPlayerConfig::GetInstance()->SetReadAheadTime(kMinReadAheadTime);
    return E_INVALIDARG;
  }
  GlobalPlayerConfig::GetInstance()->SetReadAheadTime(time);
  return S_OK;
}

void BufferingControl::SetBufferingEventListener(
    IBufferingEventListener* listener) {
  StoreListener(listener);
}

HRESULT BufferingControl::SetStartBufferSpan(int64_t span) {
  if (span < 0)
    return E_INVALIDARG;
  // The span is fixed; the argument only has to be sane.
  start_buffer_span_ = kStartBufferSpan;
  return S_OK;
}

void BufferingControl::ResetBuffering() {
  // The end is sent even when no begin came before it, so a listener must accept unpaired ends.
  if (IBufferingEventListener* listener = listener_)
    listener->OnBufferingEnd();
  buffered_end_ = 0;
  buffered_start_ = 0;
  buffering_ = false;
  end_of_stream_ = false;
}

void BufferingControl::UpdateBufferedEnd(int64_t stop) {
  buffered_end_ = stop;
  // One load serves both the null check and the call, since another thread may replace listener_
  // in between.
  IBufferingEventListener* listener = listener_;
  if (!listener)
    return;
  if (buffered_end_ - buffered_start_ > GetReadAheadTime()) {
    if (buffering_.exchange(false))
      listener->OnBufferingEnd();
  }
}

void BufferingControl::CheckUnderrun() {
  IBufferingEventListener* listener = listener_;
  if (!listener)
    return;
  const int64_t start = buffered_start_;
  int64_t amount = buffered_end_ - start;
  const int64_t pre_read = GetPreReadAmount();
  if (pre_read >= start && pre_read >= amount)
    amount = pre_read;
  // Seeking overrides the threshold, so even a full window begins buffering then.
  if (amount >= underrun_threshold_ && !seeking_)
    return;
  // At most one begin until an end, and none after the end of the stream.
  if (!buffering_.exchange(true) && !end_of_stream_)
    listener->OnBufferingBegin();
}

void BufferingControl::OnEndOfStream() {
  end_of_stream_ = true;
  if (IBufferingEventListener* listener = listener_)
    listener->OnBufferingEnd();
  buffering_ = false;
}

void BufferingControl::OnNewSegment() {
  end_of_stream_ = false;
  buffered_start_ = 0;
  buffered_end_ = 0;
}
