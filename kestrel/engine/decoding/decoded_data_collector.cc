/*
 * Passes PCM from the streaming thread to a reader without a queue: HoldUntilRead publishes a
 * pointer into the sample's own memory and blocks while Read copies from it. Both sides share the
 * sample position and the state flags under data_lock_ and wait on changed_. Flush, Stop,
 * SetFlushing, SetStop and SetFailed each raise a flag that frees a blocked pin. After Flush,
 * samples are dropped until ResetWake or the end of a graph flush, whereas SetStop and SetFailed
 * are final.
 */
#include "kestrel/engine/decoding/decoded_data_collector.h"

#include <string.h>

#include <algorithm>
#include <new>

#include "base/time.h"
#include "kestrel/engine/decoding/decoded_input_pin.h"

namespace {

// How long a reader waits for the graph before asking whether to give up.
constexpr int kReaderPatienceMs = 20;

}  // namespace

// static
DecodedDataCollector* DecodedDataCollector::Create() {
  DecodedDataCollector* collector = new DecodedDataCollector;
  collector->NonDelegatingAddRef();
  return collector;
}

// LockHolder is the first base, so its lock exists before BaseFilter is given it. Likewise
// data_lock_ is declared ahead of changed_.
DecodedDataCollector::DecodedDataCollector()
    : BaseFilter(L"DecodedDataCollector", nullptr, filter_lock()),
      changed_(&data_lock_) {}

// Defined here because unique_ptr needs the complete pin type to delete it. position_ is destroyed
// before pin_, which it was built on.
DecodedDataCollector::~DecodedDataCollector() = default;

// May be entered with the filter lock already held, as from NonDelegatingQueryInterface, so that
// lock must allow re-entry. After a failure pin_ stays empty and the next call tries again.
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
    // Once made, the object is not replaced, so the pointer stays good after the lock is released.
    position = position_.get();
  }
  if (!position)
    return E_OUTOFMEMORY;
  // The non-delegating form is needed: the delegating one would go to the owner and come back
  // here.
  return position->NonDelegatingQueryInterface(iid, out);
}

CBasePin* DecodedDataCollector::GetPin(int n) {
  if (n != 0 || GetPinCount() != 1)
    return nullptr;
  return pin_.get();
}

STDMETHODIMP DecodedDataCollector::Stop() {
  {
    base::AutoLock hold(data_lock_);
    stopping_ = true;
    ClearSample();
  }
  changed_.Broadcast();
  // Called without data_lock_, since the base class may take the filter lock, which comes first in
  // the lock order. Until it returns, stopping_ makes the pin drop new samples.
  HRESULT hr = BaseFilter::Stop();
  base::AutoLock hold(data_lock_);
  stopping_ = false;
  return hr;
}

// Reading 10 bytes from samples of 6 and 8 takes 6, wakes the pin, then takes 4 of the second; the
// other 4 wait for the next call.
HRESULT DecodedDataCollector::Read(void* buffer,
                                   int length,
                                   int* count,
                                   const std::function<bool()>& give_up) {
  int delivered = 0;
  HRESULT hr = S_OK;
  BYTE* out = static_cast<BYTE*>(buffer);
  base::AutoLock hold(data_lock_);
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
        changed_.Broadcast();
    }
    // Tested before the end of the stream, so a read filled by the last bytes gives S_OK and only
    // the next one S_FALSE.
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
    bool moved = ReaderCanGoOn();
    // A fixed deadline keeps unrelated wake-ups from stretching the wait: one after 5 ms leaves
    // 15, not another 20.
    const base::TimeTicks deadline =
        base::TimeTicks::Now() +
        base::TimeDelta::FromMilliseconds(kReaderPatienceMs);
    for (base::TimeDelta left = deadline - base::TimeTicks::Now();
         !moved && left > base::TimeDelta();
         left = deadline - base::TimeTicks::Now()) {
      changed_.TimedWait(left);
      moved = ReaderCanGoOn();
    }
    if (!moved && give_up) {
      bool stop;
      {
        // The callback runs unlocked so that it may call the collector and the pin can deliver
        // meanwhile; the loop then examines all state afresh.
        base::AutoUnlock unhold(data_lock_);
        stop = give_up();
      }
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
    base::AutoLock hold(data_lock_);
    wake_ = true;
    ClearSample();
  }
  changed_.Broadcast();
  return S_OK;
}

// Needs no broadcast, because nothing waits for this flag to fall: the pin returns at once while
// it is set.
void DecodedDataCollector::ResetWake() {
  base::AutoLock hold(data_lock_);
  wake_ = false;
}

void DecodedDataCollector::SetStop() {
  {
    base::AutoLock hold(data_lock_);
    stop_ = true;
  }
  changed_.Broadcast();
}

void DecodedDataCollector::SetFailed() {
  {
    base::AutoLock hold(data_lock_);
    failed_ = true;
  }
  changed_.Broadcast();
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
  base::AutoLock hold(data_lock_);
  // Checked under the same lock that publishes the sample, so no release can slip in between. A
  // dropped sample still counts as S_OK, which keeps the graph delivering.
  if (Releasing())
    return S_OK;
  data_ = data;
  length_ = length;
  read_ = 0;
  changed_.Broadcast();
  while (read_ < length_ && !Releasing())
    changed_.Wait();
  // The memory belongs to the sample, so no pointer to it may remain once this returns.
  ClearSample();
  return S_OK;
}

void DecodedDataCollector::SetFlushing(bool flushing) {
  {
    base::AutoLock hold(data_lock_);
    flushing_ = flushing;
    if (flushing) {
      ClearSample();
    } else {
      // What the graph delivers after its flush is wanted again.
      wake_ = false;
    }
  }
  changed_.Broadcast();
}

void DecodedDataCollector::NotifyEndOfStream() {
  // Taking the lock orders the notice after a reader's last check.
  { base::AutoLock hold(data_lock_); }
  changed_.Broadcast();
}

// Must cover each condition Read acts on; one left out here would be noticed only when the 20 ms
// run out.
bool DecodedDataCollector::ReaderCanGoOn() const {
  return failed_ || (data_ && read_ < length_) ||
         (pin_ && pin_->AtEndOfStream() && !flushing_);
}

bool DecodedDataCollector::Releasing() const {
  return stop_ || wake_ || flushing_ || stopping_ || failed_;
}

void DecodedDataCollector::ClearSample() {
  data_ = nullptr;
  length_ = 0;
  read_ = 0;
}
