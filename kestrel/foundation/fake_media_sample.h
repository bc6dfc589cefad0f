// A media sample over a byte vector, for tests that hand buffers to the
// signal processing manager without a graph.

#ifndef KESTREL_FOUNDATION_FAKE_MEDIA_SAMPLE_H_
#define KESTREL_FOUNDATION_FAKE_MEDIA_SAMPLE_H_

#include <stdint.h>

#include <vector>

#include "platform/dshow/dshow.h"

// Stands in for a DirectShow sample with a byte vector, a data length, an optional time pair and a
// discontinuity mark, which are the properties it remembers. The setters for sync point, preroll,
// media type and media time accept their value and drop it. The reference count is constant, so
// the sample belongs to whoever created it and has to outlive its users.
class FakeMediaSample : public IMediaSample {
 public:
  // A buffer of |size| bytes holding |data|.
  FakeMediaSample(const std::vector<uint8_t>& data, size_t size)
      : buffer_(size), length_(static_cast<LONG>(data.size())) {
    // |size| must be at least the data's size, as the copy has no bound of its own. The rest of
    // the buffer is zero: 4 bytes in a buffer of 16 give a data length of 4 and a GetSize of 16.
    std::copy(data.begin(), data.end(), buffer_.begin());
  }
  explicit FakeMediaSample(const std::vector<uint8_t>& data)
      : FakeMediaSample(data, data.size()) {}

  // The actual data.
  std::vector<uint8_t> bytes() const {
    return std::vector<uint8_t>(buffer_.begin(), buffer_.begin() + length_);
  }

  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP GetPointer(BYTE** out) override {
    *out = buffer_.data();
    return S_OK;
  }
  STDMETHODIMP_(LONG) GetSize() override {
    return static_cast<LONG>(buffer_.size());
  }
  STDMETHODIMP GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override {
    if (!has_time_)
      return VFW_E_SAMPLE_TIME_NOT_SET;
    *start = start_;
    *stop = stop_;
    return S_OK;
  }
  STDMETHODIMP SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override {
    // Both pointers are needed; a null in either removes the time, and GetTime then answers
    // VFW_E_SAMPLE_TIME_NOT_SET.
    has_time_ = start && stop;
    if (has_time_) {
      start_ = *start;
      stop_ = *stop;
    }
    return S_OK;
  }
  STDMETHODIMP IsSyncPoint() override { return S_OK; }
  STDMETHODIMP SetSyncPoint(BOOL) override { return S_OK; }
  STDMETHODIMP IsPreroll() override { return S_FALSE; }
  STDMETHODIMP SetPreroll(BOOL) override { return S_OK; }
  STDMETHODIMP_(LONG) GetActualDataLength() override { return length_; }
  STDMETHODIMP SetActualDataLength(LONG length) override {
    // The limit is the buffer, not the current data, so a shortened sample can grow again and its
    // old bytes reappear.
    if (length < 0 || length > GetSize())
      return VFW_E_BUFFER_OVERFLOW;
    length_ = length;
    return S_OK;
  }
  STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** out) override {
    *out = nullptr;
    // S_FALSE with a null type means the format has not changed since the previous sample.
    return S_FALSE;
  }
  STDMETHODIMP SetMediaType(AM_MEDIA_TYPE*) override { return S_OK; }
  STDMETHODIMP IsDiscontinuity() override {
    return discontinuity_ ? S_OK : S_FALSE;
  }
  STDMETHODIMP SetDiscontinuity(BOOL discontinuity) override {
    discontinuity_ = discontinuity;
    return S_OK;
  }
  STDMETHODIMP GetMediaTime(LONGLONG*, LONGLONG*) override {
    return VFW_E_MEDIA_TIME_NOT_SET;
  }
  STDMETHODIMP SetMediaTime(LONGLONG*, LONGLONG*) override { return S_OK; }

 private:
  std::vector<uint8_t> buffer_;
  LONG length_;
  bool has_time_ = false;
  REFERENCE_TIME start_ = 0;
  REFERENCE_TIME stop_ = 0;
  BOOL discontinuity_ = FALSE;
};

#endif  // KESTREL_FOUNDATION_FAKE_MEDIA_SAMPLE_H_
