// BufferingControl: measures how much media time lies demuxed but not yet
// delivered, and tells the engine's listener when playback is about to starve
// (buffering begins) and when enough has been read again (buffering ends).

#ifndef KESTREL_MEDIA_BUFFERING_CONTROL_H_
#define KESTREL_MEDIA_BUFFERING_CONTROL_H_

#include <stdint.h>

#include <atomic>

#include "kestrel/buffering_interfaces.h"
#include "platform/com.h"

class BufferingControl : public IBufferingControl {
 public:
  static constexpr int64_t kMinReadAheadTime = 40000000;  // 4 s.
  static constexpr int64_t kStartBufferSpan = 10000000;   // 1 s.
  static constexpr int64_t kUnderrunThreshold = 6000000;  // 0.6 s.

  // IUnknown calls go to `owner` (the splitter).
  explicit BufferingControl(IUnknown* owner) : owner_(owner) {}
  BufferingControl(const BufferingControl&) = delete;
  BufferingControl& operator=(const BufferingControl&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP_(int64_t) GetReadAheadTime() override;
  STDMETHODIMP_(int64_t) GetBufferedTime() override;
  STDMETHODIMP_(int64_t) GetDuration() override;
  STDMETHODIMP_(int64_t) GetStartBufferSpan() override;
  STDMETHODIMP SetReadAheadTime(int64_t time) override;
  // Stores the listener; the splitter stores it only for arriving sources.
  STDMETHODIMP_(void)
  SetBufferingEventListener(IBufferingEventListener* listener) override;
  STDMETHODIMP SetStartBufferSpan(int64_t span) override;

  virtual ~BufferingControl() = default;
  // The container's pre-read amount, or 0.
  virtual int64_t GetPreReadAmount() { return 0; }
  // The container's duration, or 0.
  virtual int64_t GetContainerDuration() { return 0; }

  // At the start of demuxing and of every seek.
  void ResetBuffering();
  // After a packet of the reference track was routed; `stop` is relative to
  // the segment.
  void UpdateBufferedEnd(int64_t stop);
  // After the reference track's pin delivered a sample.
  void set_buffered_start(int64_t stop) { buffered_start_ = stop; }
  // After each delivered sample and when a source read has to wait.
  void CheckUnderrun();
  void OnEndOfStream();
  void OnNewSegment();

  IBufferingEventListener* listener() const { return listener_; }
  int64_t buffered_end() const { return buffered_end_; }
  int32_t reference_track() const { return reference_track_; }
  void set_seeking(bool seeking) { seeking_ = seeking; }
  bool buffering() const { return buffering_; }

 protected:
  void StoreListener(IBufferingEventListener* listener) {
    listener_ = listener;
  }

 private:
  IUnknown* owner_;
  // Not referenced: the engine keeps the splitter only while it listens.
  std::atomic<IBufferingEventListener*> listener_{nullptr};
  std::atomic<int64_t> buffered_end_{0};
  std::atomic<int64_t> buffered_start_{0};
  int64_t start_buffer_span_ = kStartBufferSpan;
  int64_t underrun_threshold_ = kUnderrunThreshold;
  // Pins and the demux thread both raise and clear it.
  std::atomic<bool> buffering_{false};
  std::atomic<bool> end_of_stream_{false};
  int32_t reference_track_ = 1;
  std::atomic<bool> seeking_{false};
};

#endif  // KESTREL_MEDIA_BUFFERING_CONTROL_H_
