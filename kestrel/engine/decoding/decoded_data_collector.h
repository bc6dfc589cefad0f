// The sink at the end of a decoding graph. It hands decoded PCM to a reader
// that pulls it, holding each sample until the reader has taken all of its
// bytes, so decoding runs exactly as fast as the reader reads.
//
// Three threads meet here: the graph's streaming thread delivers samples,
// the reader reads, flushes and resets the wake state, and the owner's
// thread stops the collector before it drops the graph.

#ifndef KESTREL_ENGINE_DECODING_DECODED_DATA_COLLECTOR_H_
#define KESTREL_ENGINE_DECODING_DECODED_DATA_COLLECTOR_H_

#include <functional>
#include <memory>

#include "base/synchronization/condition_variable.h"
#include "base/synchronization/lock.h"
#include "kestrel/foundation/base_classes_port.h"
#include "kestrel/foundation/lock_holder.h"

class DecodedInputPin;

class DecodedDataCollector : public LockHolder,
                             public base_classes_port::BaseFilter {
 public:
  // With one reference.
  static DecodedDataCollector* Create();

  // Delivers up to |length| bytes into |buffer|, waiting for the graph until
  // they are all there (S_OK), the stream has ended (S_FALSE), or the
  // collector has failed (E_FAIL). |give_up|, when given, is asked whenever
  // nothing arrived for a while; true ends the read with E_ABORT. |*count|
  // receives the bytes delivered in every case.
  HRESULT Read(void* buffer,
               int length,
               int* count,
               const std::function<bool()>& give_up = nullptr);
  // Drops the sample being read and lets the pin go on, and keeps dropping
  // what arrives until the wake state is reset (or a flush of the graph
  // ends). S_OK.
  HRESULT Flush();
  void ResetWake();
  // From now on the pin takes no sample and waits for no reader.
  void SetStop();
  // Makes every later read fail.
  void SetFailed();
  // From the pin's connection type; E_FAIL without one.
  HRESULT GetAudioFormat(int* bits_per_sample,
                         int* channels,
                         int* samples_per_sec);

  // Seeking and positions are answered upstream of the pin, as a
  // renderer's are, so the graph can seek and time the decoding.
  STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override;

  // CBaseFilter. The pin is made when first asked for.
  int GetPinCount() override;
  CBasePin* GetPin(int n) override;
  // A stop never waits for a reader: the sample being read is dropped.
  STDMETHODIMP Stop() override;

 private:
  friend class DecodedInputPin;

  DecodedDataCollector();
  ~DecodedDataCollector() override;

  // The pin's side, on the streaming thread.
  HRESULT HoldUntilRead(IMediaSample* sample);
  void SetFlushing(bool flushing);
  void NotifyEndOfStream();

  bool Releasing() const;  // Under |data_lock_|.
  // Whether a waiting reader has something to do. Under |data_lock_|.
  bool ReaderCanGoOn() const;
  void ClearSample();  // Under |data_lock_|.

  std::unique_ptr<DecodedInputPin> pin_;
  std::unique_ptr<CPosPassThru> position_;  // Made when first asked for.

  // Lock order: the filter lock, then this one (the pin reports a failure
  // under the filter lock); never the filter lock under this one.
  base::Lock data_lock_;
  // Signalled on every change a waiting pin or reader looks at.
  base::ConditionVariable changed_;
  bool stop_ = false;
  bool failed_ = false;
  bool wake_ = false;
  bool flushing_ = false;
  bool stopping_ = false;
  const BYTE* data_ = nullptr;
  int length_ = 0;
  int read_ = 0;
};

// For ComPtr<DecodedDataCollector>: the filter reaches IUnknown through
// more than one base.
inline void intrusive_ptr_add_ref(DecodedDataCollector* collector) {
  collector->NonDelegatingAddRef();
}

inline void intrusive_ptr_release(DecodedDataCollector* collector) {
  collector->NonDelegatingRelease();
}

#endif  // KESTREL_ENGINE_DECODING_DECODED_DATA_COLLECTOR_H_
