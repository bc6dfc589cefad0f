/*
 * Provides two ISourceStream implementations for tests that need no file or network. MemoryStream
 * serves a byte vector and can act as a stream still being filled, be aborted by a flush, or fail
 * from a chosen offset. EndlessStream computes each byte from its position, so it can report a
 * huge size without storing anything, and a read limit stops code that would scan on without end.
 * Both delete themselves when their count reaches zero, so they have to be created with new.
 */
#include "kestrel/media/memory_stream_test_util.h"

#include <string.h>

#include <algorithm>

// The size is taken from data_, because the parameter has been moved from by then. At first all of
// the data counts as available.
MemoryStream::MemoryStream(std::vector<uint8_t> data, bool growing)
    : data_(std::move(data)),
      growing_(growing),
      available_(static_cast<int64_t>(data_.size())) {}

// The buffering face is offered only when growing_ is set, so one class can play both kinds of
// stream for code that chooses its path by this query.
HRESULT MemoryStream::QueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ISourceStream)) {
    *out = static_cast<ISourceStream*>(this);
  } else if (growing_ && IsEqualGUID(iid, IID_ISourceStreamBuffering)) {
    *out = static_cast<ISourceStreamBuffering*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG MemoryStream::AddRef() {
  return ++refs_;
}

ULONG MemoryStream::Release() {
  // The count is kept in a local because refs_ is gone after the delete.
  ULONG count = --refs_;
  if (count == 0)
    delete this;
  return count;
}

HRESULT MemoryStream::BeginFlush() {
  abort_ = true;
  return S_OK;
}

HRESULT MemoryStream::EndFlush() {
  abort_ = false;
  return S_OK;
}

HRESULT MemoryStream::GetSize(int64_t* size) {
  if (!size)
    return E_POINTER;
  *size = static_cast<int64_t>(data_.size());
  return S_OK;
}

HRESULT MemoryStream::GetPosition(int64_t* position) {
  if (!position)
    return E_POINTER;
  *position = position_;
  return S_OK;
}

HRESULT MemoryStream::IsEndOfStream(bool* at_end) {
  if (!at_end)
    return E_POINTER;
  *at_end = position_ >= static_cast<int64_t>(data_.size());
  return S_OK;
}

HRESULT MemoryStream::Read(void* buffer, int32_t length, int32_t* bytes_read) {
  // Counts each call, including those that are aborted or refused below.
  ++read_calls_;
  if (bytes_read)
    *bytes_read = 0;
  // Between BeginFlush and EndFlush a read delivers no bytes and leaves the position alone.
  // S_FALSE passes SUCCEEDED(), so callers must look at the count or the exact code.
  if (abort_)
    return S_FALSE;
  if (!buffer || length < 0)
    return E_FAIL;
  int64_t end = static_cast<int64_t>(data_.size());
  if (fail_at_ >= 0)
    end = std::min(end, fail_at_);
  // Limits the read to what lies before the end or the failure offset. With 100 bytes, fail_at_ 60
  // and position 50, a read of 20 copies 10, moves to 60 and returns E_FAIL. The lower bound of 0
  // covers a position already beyond fail_at_.
  int64_t n = std::max<int64_t>(0, std::min<int64_t>(length, end - position_));
  if (n > 0)
    memcpy(buffer, data_.data() + position_, n);
  position_ += n;
  if (bytes_read)
    *bytes_read = static_cast<int32_t>(n);
  return n == length ? S_OK : E_FAIL;
}

HRESULT MemoryStream::SetPosition(int64_t position) {
  // The position just after the last byte is allowed. A refused move keeps the old position.
  if (position < 0 || position > static_cast<int64_t>(data_.size()))
    return E_FAIL;
  position_ = position;
  return S_OK;
}

HRESULT MemoryStream::GetAvailableFrom(int64_t position, int64_t* bytes) {
  *bytes = std::max<int64_t>(0, available_ - position);
  return S_OK;
}

HRESULT MemoryStream::SetBufferingListener(IUnknown* listener) {
  return E_NOTIMPL;
}

HRESULT MemoryStream::GetBufferedAhead(int64_t* bytes) {
  *bytes = std::max<int64_t>(0, available_ - position_);
  return S_OK;
}

HRESULT MemoryStream::Reserved1(void*) {
  return E_NOTIMPL;
}

HRESULT MemoryStream::Reserved2(void*) {
  return E_NOTIMPL;
}

HRESULT MemoryStream::SetRestartDownloadOnSeek(bool on) {
  // Just records the wish; nothing else in this class's methods acts on it.
  restart_on_seek_ = on;
  return S_OK;
}

EndlessStream::EndlessStream(std::function<uint8_t(int64_t)> byte_at,
                             int64_t reported_size,
                             int64_t read_limit)
    : byte_at_(std::move(byte_at)),
      reported_size_(reported_size),
      read_limit_(read_limit) {}

HRESULT EndlessStream::QueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  // Buffering is not offered, so a source pin treats the reported size as fully available.
  if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_ISourceStream)) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = static_cast<ISourceStream*>(this);
  AddRef();
  return S_OK;
}

ULONG EndlessStream::AddRef() {
  return ++refs_;
}

ULONG EndlessStream::Release() {
  ULONG count = --refs_;
  if (count == 0)
    delete this;
  return count;
}

HRESULT EndlessStream::BeginFlush() {
  return S_OK;
}

HRESULT EndlessStream::EndFlush() {
  return S_OK;
}

HRESULT EndlessStream::GetSize(int64_t* size) {
  if (!size)
    return E_POINTER;
  *size = reported_size_;
  return S_OK;
}

HRESULT EndlessStream::GetPosition(int64_t* position) {
  if (!position)
    return E_POINTER;
  *position = position_;
  return S_OK;
}

HRESULT EndlessStream::IsEndOfStream(bool* at_end) {
  if (!at_end)
    return E_POINTER;
  *at_end = false;
  return S_OK;
}

HRESULT EndlessStream::Read(void* buffer, int32_t length, int32_t* bytes_read) {
  if (bytes_read)
    *bytes_read = 0;
  // The limit covers the sum of all reads, wherever they start. With a limit of 1000 and 900 bytes
  // read, a request for 200 fails whole and copies nothing, while one for 100 succeeds.
  if (!buffer || length < 0 || bytes_read_ + length > read_limit_)
    return E_FAIL;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  for (int32_t i = 0; i < length; ++i)
    out[i] = byte_at_(position_ + i);
  position_ += length;
  bytes_read_ += length;
  if (bytes_read)
    *bytes_read = length;
  return S_OK;
}

HRESULT EndlessStream::SetPosition(int64_t position) {
  // There is no upper bound, and seeking back does not restore any of the read limit.
  if (position < 0)
    return E_FAIL;
  position_ = position;
  return S_OK;
}
