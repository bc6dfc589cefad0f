#include "kestrel/engine/decoding/decoded_data_collector.h"

#include <string.h>

#include <algorithm>
#include <chrono>
#include <new>

#include "kestrel/engine/decoding/decoded_input_pin.h"

namespace {

// How long a reader waits for the graph before asking whether to give up.
constexpr std::chrono::milliseconds kReaderPatience(20);

}  // namespace

// static
DecodedDataCollector* DecodedDataCollector::Create() {
  DecodedDataCollector* collector = new DecodedDataCollector;
  collector->NonDelegatingAddRef();
  return collector;
}

DecodedDataCollector::DecodedDataCollector()
    : BaseFilter(L"DecodedDataCollector", nullptr, filter_lock()) {}

DecodedDataCollector::~DecodedDataCollector() = default;

int DecodedDataCollector::GetPinCount() {
  CAutoLock lock(filter_lock());
  if (!pin_) {
    HRESULT hr = S_OK;
    std::unique_ptr<DecodedInputPin> pin(
        new (std::nothrow) DecodedInputPin(this, filter_lock(), &hr));
    if (!pin || FAILED(hr))
      return 0;
    pin_ = std::move(pin);
  }
  return 1;
}

STDMETHODIMP DecodedDataCollector::NonDelegatingQueryInterface(REFIID iid,
                                                               void** out) {
  if (!IsEqualIID(iid, IID_IMediaSeeking) &&
      !IsEqualIID(iid, IID_IMediaPosition)) {
    return BaseFilter::NonDelegatingQueryInterface(iid, out);
  }
  if (!out)
    return E_POINTER;
  *out = nullptr;
  CPosPassThru* position = nullptr;
  {
    CAutoLock lock(filter_lock());
    if (!position_ && GetPinCount() == 1) {
      HRESULT hr = S_OK;
      std::unique_ptr<CPosPassThru> made(new (std::nothrow) CPosPassThru(
          L"DecodedDataCollector position", GetOwner(), &hr, pin_.get()));
      if (made && SUCCEEDED(hr))
        position_ = std::move(made);
    }
    position = position_.get();
  }
  if (!position)
    return E_OUTOFMEMORY;
  return position->NonDelegatingQueryInterface(iid, out);
}

CBasePin* DecodedDataCollector::GetPin(int n) {
  if (n != 0 || GetPinCount() != 1)
    return nullptr;
  return pin_.get();
}

STDMETHODIMP DecodedDataCollector::Stop() {
  {
    std::lock_guard<std::mutex> lock(data_lock_);
    stopping_ = true;
    ClearSample();
  }
  changed_.notify_all();
  HRESULT hr = BaseFilter::Stop();
  std::lock_guard<std::mutex> lock(data_lock_);
  stopping_ = false;
  return hr;
}

HRESULT DecodedDataCollector::Read(void* buffer,
                                   int length,
                                   int* count,
                                   const std::function<bool()>& give_up) {
  int delivered = 0;
  HRESULT hr = S_OK;
  BYTE* out = static_cast<BYTE*>(buffer);
  std::unique_lock<std::mutex> lock(data_lock_);
  while (true) {
    if (failed_) {
      hr = E_FAIL;
      break;
    }
    if (data_ && read_ < length_ && delivered < length) {
      const int n = std::min(length_ - read_, length - delivered);
      memcpy(out + delivered, data_ + read_, n);
      read_ += n;
      delivered += n;
      if (read_ == length_)
        changed_.notify_all();
    }
    if (delivered >= length)
      break;
    // The pin marks the end only after its last sample was read, so no
    // bytes are left behind here. While a seek flushes, the end of the
    // stream before it is no longer the end: the pin forgets it only when
    // the flush ends, which a splitter may do on its own thread later.
    if (pin_ && pin_->AtEndOfStream() && !flushing_) {
      hr = S_FALSE;
      break;
    }
    const bool moved = changed_.wait_for(lock, kReaderPatience, [this] {
      return failed_ || (data_ && read_ < length_) ||
             (pin_ && pin_->AtEndOfStream() && !flushing_);
    });
    if (!moved && give_up) {
      lock.unlock();
      const bool stop = give_up();
      lock.lock();
      if (stop) {
        hr = E_ABORT;
        break;
      }
    }
  }
  if (count)
    *count = delivered;
  return hr;
}

HRESULT DecodedDataCollector::Flush() {
  {
    std::lock_guard<std::mutex> lock(data_lock_);
    wake_ = true;
    ClearSample();
  }
  changed_.notify_all();
  return S_OK;
}

void DecodedDataCollector::ResetWake() {
  std::lock_guard<std::mutex> lock(data_lock_);
  wake_ = false;
}

void DecodedDataCollector::SetStop() {
  {
    std::lock_guard<std::mutex> lock(data_lock_);
    stop_ = true;
  }
  changed_.notify_all();
}

void DecodedDataCollector::SetFailed() {
  {
    std::lock_guard<std::mutex> lock(data_lock_);
    failed_ = true;
  }
  changed_.notify_all();
}

HRESULT DecodedDataCollector::GetAudioFormat(int* bits_per_sample,
                                             int* channels,
                                             int* samples_per_sec) {
  WAVEFORMATEX format;
  if (!pin_ || !pin_->GetConnectionFormat(&format))
    return E_FAIL;
  if (bits_per_sample)
    *bits_per_sample = format.wBitsPerSample;
  if (channels)
    *channels = format.nChannels;
  if (samples_per_sec)
    *samples_per_sec = static_cast<int>(format.nSamplesPerSec);
  return S_OK;
}

HRESULT DecodedDataCollector::HoldUntilRead(IMediaSample* sample) {
  BYTE* data = nullptr;
  HRESULT hr = sample->GetPointer(&data);
  if (FAILED(hr) || !data) {
    SetFailed();
    return FAILED(hr) ? hr : E_POINTER;
  }
  const int length = std::max<LONG>(sample->GetActualDataLength(), 0);
  std::unique_lock<std::mutex> lock(data_lock_);
  if (Releasing())
    return S_OK;
  data_ = data;
  length_ = length;
  read_ = 0;
  changed_.notify_all();
  changed_.wait(lock, [this] { return read_ >= length_ || Releasing(); });
  ClearSample();
  return S_OK;
}

void DecodedDataCollector::SetFlushing(bool flushing) {
  {
    std::lock_guard<std::mutex> lock(data_lock_);
    flushing_ = flushing;
    if (flushing) {
      ClearSample();
    } else {
      // What the graph delivers after its flush is wanted again.
      wake_ = false;
    }
  }
  changed_.notify_all();
}

void DecodedDataCollector::NotifyEndOfStream() {
  // Taking the lock orders the notice after a reader's last check.
  { std::lock_guard<std::mutex> lock(data_lock_); }
  changed_.notify_all();
}

bool DecodedDataCollector::Releasing() const {
  return stop_ || wake_ || flushing_ || stopping_ || failed_;
}

void DecodedDataCollector::ClearSample() {
  data_ = nullptr;
  length_ = 0;
  read_ = 0;
}
