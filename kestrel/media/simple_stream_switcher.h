// SimpleStreamSwitcher: the "Stream Selector" of a medium with two audio
// streams. Two inputs, one output; only the selected input's samples go on.
// The other input's samples are held until the reference clock reaches their
// start and then dropped, so both decoders stay at the playback position and
// a switch (IAMStreamSelect::Enable) is heard at once.
//
// Threads: each input's Receive on its own upstream delivery thread; Enable
// and the state changes on the control thread. The pins' events are the
// only hand-over between them. One lock (the filter's) guards the state and
// the pins.
//
// A switch takes the delivery lock only after its flush (a delivery of the
// old track may wait in the renderer holding it). Until the switch holds the
// lock, neither input passes samples: both hold theirs to the clock. Were
// the new input let through at once, its samples would run into the
// flushing renderer and be lost, and the track would go on late.

#ifndef KESTREL_MEDIA_SIMPLE_STREAM_SWITCHER_H_
#define KESTREL_MEDIA_SIMPLE_STREAM_SWITCHER_H_

#include <stdint.h>

#include <atomic>
#include <memory>

#include "kestrel/foundation/base_classes_port.h"
#include "kestrel/foundation/lock_holder.h"

class SimpleStreamSwitcher;

class SimpleStreamSwitcherInputPin : public base_classes_port::BaseInputPin {
 public:
  SimpleStreamSwitcherInputPin(SimpleStreamSwitcher* filter,
                               int32_t index,
                               HRESULT* result);
  ~SimpleStreamSwitcherInputPin() override;

  HRESULT CheckMediaType(const CMediaType* type) override;
  STDMETHODIMP Receive(IMediaSample* sample) override;
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP NewSegment(REFERENCE_TIME start,
                          REFERENCE_TIME stop,
                          double rate) override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;

  // Control thread, under the delivery lock. |position| is the stream time
  // playback stands at: samples of this input that end before it are late
  // and go, so the switch continues from there.
  void OnSelected(REFERENCE_TIME position);
  void OnRun();
  void OnPause();
  void OnStop();

 private:
  // Waits until the clock reaches the sample's start (or the filter runs,
  // while paused); returns at once while flushing.
  void Hold(IMediaSample* sample);
  // Cancels a pending clock advice and wakes a held sample.
  void ReleaseWaiting();
  bool IsSelected() const;
  // Its samples go on now (it is selected and no switch is under way).
  bool IsDelivering() const;

  SimpleStreamSwitcher* const filter_;
  const int32_t index_;
  IReferenceClock* clock_ = nullptr;  // Referenced; delivery thread.
  HANDLE clock_event_ = nullptr;      // Manual reset.
  HANDLE run_event_ = nullptr;        // Manual reset; set unless paused.
  std::atomic<DWORD_PTR> advice_{0};
  // Samples ending before this stream time are dropped; under the delivery
  // lock.
  REFERENCE_TIME resume_at_ = 0;
  std::atomic<bool> discontinuity_pending_{false};
  std::atomic<bool> flushing_{false};
};

class SimpleStreamSwitcherOutputPin : public base_classes_port::BaseOutputPin {
 public:
  SimpleStreamSwitcherOutputPin(SimpleStreamSwitcher* filter, HRESULT* result);
  ~SimpleStreamSwitcherOutputPin() override;

  STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** out) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator,
                           ALLOCATOR_PROPERTIES* request) override;

 private:
  SimpleStreamSwitcher* const filter_;
  // Seeking from downstream goes up through the first input.
  std::unique_ptr<CPosPassThru> position_;
};

class SimpleStreamSwitcher : public LockHolder,
                             public base_classes_port::BaseFilter,
                             public IAMStreamSelect {
 public:
  explicit SimpleStreamSwitcher(HRESULT* result);

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override;

  int GetPinCount() override { return 3; }
  CBasePin* GetPin(int n) override;

  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP Run(REFERENCE_TIME start) override;

  // IAMStreamSelect.
  STDMETHODIMP Count(DWORD* streams) override;
  STDMETHODIMP Info(LONG index,
                    AM_MEDIA_TYPE** type,
                    DWORD* flags,
                    LCID* language,
                    DWORD* group,
                    WCHAR** name,
                    IUnknown** object,
                    IUnknown** inner) override;
  STDMETHODIMP Enable(LONG index, DWORD flags) override;

  int32_t selected() const { return selected_; }
  // The input whose samples go on: the selected one, or -1 while a switch
  // has yet to take the delivery lock.
  int32_t delivering() const { return delivering_; }
  SimpleStreamSwitcherInputPin* input(int32_t index) {
    return inputs_[index].get();
  }
  SimpleStreamSwitcherOutputPin* output() { return output_.get(); }
  // The filter's clock with a reference, or null.
  IReferenceClock* Clock();
  REFERENCE_TIME StartTime();
  bool Paused() const { return m_State == State_Paused; }
  // Held around each delivery downstream and by a switch after its flush
  // began; taken after nothing else of this filter.
  CCritSec* delivery_lock() { return &delivery_lock_; }

 private:
  ~SimpleStreamSwitcher() override;

  std::unique_ptr<SimpleStreamSwitcherOutputPin> output_;
  std::unique_ptr<SimpleStreamSwitcherInputPin> inputs_[2];
  std::atomic<int32_t> selected_{0};
  std::atomic<int32_t> delivering_{0};
  CCritSec delivery_lock_;
};

#endif  // KESTREL_MEDIA_SIMPLE_STREAM_SWITCHER_H_
