// BaseSplitter: the base of every splitter filter. It owns what is not
// format-specific: the input pin pulling bytes over IAsyncReader, the
// container's life, one output pin per track, a demux thread that reads
// packets ahead of playback within a time budget, flushing, seeking, end of
// stream and buffering notifications. A derived splitter supplies its
// container and its output pins, and may use the demux thread's idle time.
//
// Threads: the caller's (connection, state changes, seeks), the demux
// thread named after the filter (every container call after connection),
// one delivery thread per output pin. Locks: the demux lock (demux thread
// start/stop and the seek hand-over) is taken before the pins lock (the
// output pin map); the filter lock guards the state on its own.

#ifndef KESTREL_MEDIA_BASE_SPLITTER_H_
#define KESTREL_MEDIA_BASE_SPLITTER_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <string>

#include "base/synchronization/waitable_event.h"
#include "base/threading/se_translated_thread.h"
#include "base/tracked.h"
#include "kestrel/foundation/base_classes_port.h"
#include "kestrel/foundation/global_player_config.h"
#include "kestrel/foundation/lock_holder.h"
#include "kestrel/media/base_splitter_input_pin.h"
#include "kestrel/media/base_splitter_output_pin.h"
#include "kestrel/media/buffering_control.h"
#include "kestrel/media/demux_token.h"
#include "kestrel/media/media_container.h"
#include "kestrel/media/media_seeking.h"
#include "kestrel/media/parallel_coordinator.h"
#include "kestrel/media/task_recycler.h"
#include "kestrel/splitter_interfaces.h"

// A thread name from a filter's or a pin's name: ASCII kept, the rest '?'.
std::string SplitterThreadName(LPCWSTR name);

class BaseSplitter : public LockHolder,
                     public base_classes_port::BaseFilter,
                     public MediaSeeking,
                     public ParallelCoordinator,
                     public BufferingControl,
                     public IAsyncCallback,
                     public IMediaTypeDetecting {
 public:
  // Demuxing reads without pause while less than this lies ahead of the
  // furthest delivered sample.
  static constexpr int64_t kMinimumLead = 20000000;  // 2 s.
  // How far a resting demux thread's lead falls before deliveries wake it:
  // it then reads a second at a time, waking once a second of playing
  // instead of four times, and the lead never falls under the minimum.
  static constexpr int64_t kRefillSpan = 10000000;  // 1 s.

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override;

  // IMediaFilter.
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP Run(REFERENCE_TIME start) override;

  // The output pins in ascending track order, then the input pin.
  int GetPinCount() override;
  CBasePin* GetPin(int n) override;

  // MediaSeeking: the seek hand-over to the demux thread.
  void OnPositionChange(int64_t start) override;

  // IBufferingControl: listens only to sources whose data still arrives.
  STDMETHODIMP_(void)
  SetBufferingEventListener(IBufferingEventListener* listener) override;
  int64_t GetPreReadAmount() override;
  int64_t GetContainerDuration() override;

  // IAsyncCallback: a source read has to wait.
  STDMETHODIMP Invoke(int32_t unused) override;

  // IMediaTypeDetecting: fixed in the base.
  STDMETHODIMP SetMediaTypeDetecting(bool on) override;
  STDMETHODIMP_(bool) IsMediaTypeDetecting() override;

  // Connection of the input pin.
  virtual HRESULT OnInputDisconnected(CBasePin* pin, int32_t flag);
  virtual HRESULT OnInputConnected(CBasePin* pin, int32_t flag);

  // The demux steps (demux thread, except where noted).
  virtual HRESULT RemoveOutputPins();
  virtual HRESULT StartContainer();
  // 0: demuxing goes on.
  virtual int32_t ReadNextPackets(const DemuxTokenRef& token);
  virtual HRESULT SeekContainer(int64_t time);
  // 0 routed, S_FALSE stop, negative error.
  virtual HRESULT RoutePacket(const PacketRef& packet,
                              const DemuxTokenRef& token);
  virtual void OnIdle(const DemuxTokenRef& token) {}
  // Any thread.
  virtual void BeginFlush();
  virtual void EndFlush();
  virtual void EndOfStream();
  virtual void NewSegment(int64_t start, int64_t stop, double rate);

  MediaContainer* container() const { return container_.get(); }
  BaseSplitterInputPin* input_pin() { return &input_pin_; }
  // Not referenced; null when the input is not connected.
  IAsyncReader* reader() const { return input_pin_.reader(); }
  // The latest sample time any output pin delivered.
  int64_t delivered_time() const { return max_time; }
  // From an output pin after each delivery: wakes a resting demux thread
  // once its lead dropped a refill span below the budget, so that it reads
  // a few packets at a time instead of one packet per delivery.
  void OnDelivered();
  DemuxTokenRef current_token() const;

 protected:
  BaseSplitter(LPCWSTR filter_name, IUnknown* outer, HRESULT* result);
  ~BaseSplitter() override;

  // Builds the container over the input's source; null when there is none.
  virtual std::unique_ptr<MediaContainer> CreateContainer(
      StartBufferTimeProvider* provider) = 0;
  // One output pin per usable track, each registered with AddOutputPin.
  virtual HRESULT CreateOutputPins() = 0;
  // A second pin for a track already present is destroyed instead.
  void AddOutputPin(std::unique_ptr<BaseSplitterOutputPin> pin);

  // The IUnknown every face of the filter answers with.
  IUnknown* owner() { return GetOwner(); }

 private:
  class ConfigStartBuffer : public StartBufferTimeProvider {
   public:
    int64_t GetStartBufferTime() override;
  };

  // Demux tasks.
  class DemuxTask;
  enum class DemuxStep { kStart, kLoop, kIdle, kSeekBarrier, kSeek };
  void StartDemuxing(const DemuxTokenRef& token);
  void DemuxLoop(const DemuxTokenRef& token);
  void ReadAndContinue(const DemuxTokenRef& token);
  // The 1 ms pause of a demux round. With a source that is all there, a
  // round below the budget reads on without it, and with the budget full
  // nothing can change before a delivery, a state change or a flush, so
  // the round waits for one of those instead of waking every millisecond.
  // A downloading source keeps its rounds: their idle time grows the index
  // as data arrives.
  void PauseBetweenRounds(int64_t lead, const DemuxTokenRef& token);
  bool MayRest(int64_t lead);
  // The read-ahead time, doubled while paused.
  int64_t Budget();
  void SeekTask(int64_t start, const DemuxTokenRef& token);
  void PostDemuxTask(const tracked_objects::Location& from_here,
                     DemuxStep step,
                     const DemuxTokenRef& token,
                     int64_t start = 0);
  void InstallBufferingListener();
  // Under the pins lock.
  void ForEachOutputPin(const std::function<void(BaseSplitterOutputPin*)>& f);
  bool DemuxThreadRunning() const;

  BaseSplitterInputPin input_pin_;
  std::unique_ptr<MediaContainer> container_;
  // Lock order (a lock may be held while one after it is taken, never the
  // reverse): the filter lock > pins_lock_ (connections add and remove the
  // output pins); demux_lock_ > pins_lock_ > an output pin's own locks;
  // demux_lock_ > token_lock_, a leaf. The filter lock and demux_lock_ are
  // never held together: Pause and Stop take the filter lock after
  // releasing demux_lock_.
  CCritSec pins_lock_;
  std::map<int32_t, std::unique_ptr<BaseSplitterOutputPin>> output_pins_;
  CCritSec demux_lock_;
  // The storage of the tasks the demux thread posts to itself; outlives the
  // thread.
  TaskRecycler demux_tasks_;
  std::unique_ptr<SETranslatedThread> demux_thread_;
  // The packets of one read; demux thread only, kept for its storage.
  PacketList read_packets_;
  base::WaitableEvent seek_barrier_{true, true};
  // Wakes a resting demux thread (auto-reset).
  base::WaitableEvent wake_{false, false};
  std::atomic<bool> resting_{false};
  // A new read-ahead time changes the budget: it wakes the thread too.
  GlobalPlayerConfig::ReadAheadWatch read_ahead_watch_{
      GlobalPlayerConfig::GetInstance(), &wake_};
  // Replaced under the demux lock; read by the other threads.
  mutable CCritSec token_lock_;
  DemuxTokenRef token_;
  ISourceStreamBuffering* buffering_ = nullptr;  // One reference.
  ConfigStartBuffer start_buffer_provider_;
};

#endif  // KESTREL_MEDIA_BASE_SPLITTER_H_
