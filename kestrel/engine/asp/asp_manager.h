// The one place in the core where decoded PCM is changed or observed. The
// signal processing filter of the current graph hands every buffer to
// ProcessSample, which runs it through the ordered unit chain (preamp,
// recordings, equaliser, volume amplifier) and keeps the newest second of
// it in a ring from which the thread "ASPManager" takes a spectrum every
// 40 ms while the graph runs.
//
// Each new filter takes the next generation; only the newest filter (the
// current one) is processed and may change the manager's stream state, so a
// graph being torn down cannot disturb its successor.

#ifndef KESTREL_ENGINE_ASP_ASP_MANAGER_H_
#define KESTREL_ENGINE_ASP_ASP_MANAGER_H_

#include <stdint.h>

#include <atomic>
#include <map>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "base/ref_counted.h"
#include "base/synchronization/lock.h"
#include "base/task.h"
#include "base/threading/thread.h"
#include "base/threading/thread_checker.h"
#include "base/timer.h"
#include "kestrel/engine/asp/audio_chunk.h"
#include "kestrel/foundation/guarded_slot.h"
#include "kestrel/foundation/velk_unknown.h"
#include "platform/dshow/dshow.h"

class ASP;
class IIREq;
class Preamp;
class RecordASP;
class Spectrum;
class VolumeAmplifier;

class ASPManager : public velk::Unknown, public IUnknown {
 public:
  class ASPBuffer;

  // (magnitudes as floats, count)
  using SpectrumSignal = boost::signals2::signal<void(const void*, int)>;

  static constexpr int kChunkTimerMs = 40;
  // Renderer fullness assumed when the renderer cannot tell, in percent of
  // a second.
  static constexpr DWORD kDefaultFullness = 10;

  // The process-wide manager, made on first use with one reference held by
  // the instance slot. Not locked: the first use comes from the player
  // object's construction, before any other thread knows the manager.
  static ASPManager* GetInstance();
  // Drops the instance slot's reference and empties the slot.
  static void ReleaseInstance();

  ASPManager();

  VELK_DECLARE_IUNKNOWN

  // Host-side settings.
  float GetPreamp() const;
  void SetPreamp(float db);
  void EnableEqualizer(bool on);
  void SetEqualizerBand(int band, float value);
  // Records the processed audio of every following buffer to |path| in
  // |format| (1 WAVE, 85 MP3, 119 M4A) under |key|, replacing a recording
  // with that key. |limit| in 100-ns units, 0 for none. E_FAIL when no
  // encoder could be opened.
  HRESULT StartRecording(const wchar_t* path,
                         int64_t limit,
                         IUnknown* listener,
                         int format,
                         int key);
  // S_FALSE for an unknown key.
  HRESULT StopRecording(int key);
  void EnablePcmBuffer(bool on);
  void Reserved(int);
  void SetGainAdjust(float db);
  void SetSampleReceiver(IUnknown* receiver);
  // Connected to the playback control's volume signal; only boosts above
  // 100 reach the amplifier, lower volumes are the renderer's.
  void SetAmplifierVolume(int volume);

  boost::signals2::connection ConnectSpectrum(
      const SpectrumSignal::slot_type& slot);

  // Called by the signal processing filters.
  //
  // A new filter's generation; advances the counter.
  int TakeFilterGeneration();
  bool IsCurrentGeneration(int generation) const;
  void SetAudioFormat(const WAVEFORMATEX& format);
  // Always 0. Runs the sample through the chain in place when |generation|
  // is current; the chain may change the sample's actual data length.
  int ProcessSample(int generation, IMediaSample* sample);
  // The downstream renderer's IAMAudioRendererStats, or null.
  void AttachFilter(IUnknown* renderer_stats);
  // Pauses (stop) or runs the spectrum timer for the current filter.
  void PostStreamingTask(bool stop, int generation);
  void Flush();
  // A new segment began at |start| (100-ns units).
  void NotifyNewSegment(REFERENCE_TIME start);
  bool IsWorkerThreadStarted() const;

  // Tasks on the thread "ASPManager".
  void StartChunkTimer();
  void StopChunkTimer();
  void OnChunkTimer();

  // For tests.
  std::vector<int> GetChainIdsForTesting() const;
  int ring_size_for_testing() const { return ring_size_; }
  int RingStoredBytesForTesting() const;
  int RingCapacityForTesting() const;
  bool HasSpectrumUnitForTesting() const;
  bool HasRendererStatsForTesting() const;
  // Runs |task| on the thread "ASPManager" (false when it is not started).
  bool PostTaskToWorkerForTesting(Task* task);

 private:
  ~ASPManager() override;

  void AddUnit(ASP* unit);
  void RemoveUnit(ASP* unit);
  scoped_refptr<ASP> UnitAt(size_t index) const;
  WAVEFORMATEX format() const;
  // Posts |method| to the worker thread when it has been started.
  bool PostToWorker(void (ASPManager::*method)());
  void CheckNewSegment();
  // Converts chunk_ back to PCM of |bits| and copies it into |sample| (at
  // most its size). False when the width cannot be converted back.
  bool StoreChunk(IMediaSample* sample, BYTE* data, int bits);

  // Lock order (a lock may be held while one after it is taken, never the
  // reverse):
  //   process_lock_ > settings_lock_ > a unit's own lock
  //   process_lock_ > chain_lock_, format_lock_, the ring's lock, a unit's
  //                   own lock
  //   thread_lock_ > the worker loop's queue lock (posting)
  // records_lock_ is a leaf. The slots below are no locks: a reader never
  // holds their guard word while it uses the pointee.

  // The unit chain, sorted by unit id.
  mutable base::Lock chain_lock_;
  std::vector<scoped_refptr<ASP>> chain_;

  SpectrumSignal spectrum_signal_;

  // Host-side settings and the units they create.
  mutable base::Lock settings_lock_;
  float gain_adjust_ = 0;
  float preamp_ = 0;
  scoped_refptr<Preamp> preamp_unit_;
  scoped_refptr<IIREq> equalizer_unit_;
  const scoped_refptr<VolumeAmplifier> amplifier_;

  std::atomic<int> filter_counter_{0};
  std::atomic<int> last_generation_{0};

  // Streaming-side state: the chunk and the conversion buffer are reused
  // for every buffer, so steady playback does not allocate. A buffer of an
  // old graph's thread may still arrive while the new one streams; the lock
  // keeps them apart.
  base::Lock process_lock_;
  AudioChunk chunk_;
  std::vector<uint8_t> conversion_;

  GuardedSlot<Spectrum> spectrum_;
  GuardedSlot<IAMAudioRendererStats> renderer_stats_;
  GuardedSlot<IUnknown> sample_receiver_;
  // Guarded like the other slots: the streaming thread writes to the ring
  // while the host may replace or drop it.
  GuardedSlot<ASPBuffer> ring_;

  base::Lock records_lock_;
  std::map<int, scoped_refptr<RecordASP>> records_;

  mutable base::Lock format_lock_;
  WAVEFORMATEX format_ = {};
  std::atomic<int> ring_size_{0};

  std::atomic<bool> new_segment_{false};
  std::atomic<REFERENCE_TIME> segment_start_{0};

  // Worker-thread state. |timer_running_| mirrors the timer for the other
  // threads' segment check.
  base::ThreadChecker worker_thread_checker_;  // binds with the first task
  base::RepeatingTimer<ASPManager> chunk_timer_;
  std::atomic<bool> timer_running_{false};
  AudioChunk spectrum_chunk_;
  std::vector<uint8_t> spectrum_bytes_;

  mutable base::Lock thread_lock_;
  bool thread_started_ = false;
  // Whether the current filter runs (the timer should tick).
  bool graph_running_ = false;
  base::Thread thread_;
};

// The worker thread is owned by the manager and stopped in its destructor,
// so the tasks it runs need no reference of their own (one would also keep
// the manager from ever being destroyed by its last outside release). Here,
// where every task of the manager is made: a file that made one without it
// would give the tasks a second, counting definition.
DISABLE_RUNNABLE_METHOD_REFCOUNT(ASPManager);

#endif  // KESTREL_ENGINE_ASP_ASP_MANAGER_H_
