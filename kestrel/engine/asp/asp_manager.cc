/*
 * Runs the buffers of the current filter through the unit chain and makes spectra of the result on
 * a worker thread. ProcessSample lets the sample receiver and then the units change the audio,
 * stores it back into the sample and copies it to the ring. OnChunkTimer reads the ring, picks the
 * part the renderer is about to play and signals its spectrum. Host calls create or drop units
 * under settings_lock_ or records_lock_ and change the chain after letting go of that lock.
 * Counted references keep a removed unit alive until a call already inside it returns.
 */
#include "kestrel/engine/asp/asp_manager.h"

#include <string.h>

#include <algorithm>

#include "base/task.h"
#include "kestrel/engine/asp/asp.h"
#include "kestrel/engine/asp/asp_buffer.h"
#include "kestrel/engine/asp/iir_eq.h"
#include "kestrel/engine/asp/pcm_conversion.h"
#include "kestrel/engine/asp/preamp.h"
#include "kestrel/engine/asp/record_asp.h"
#include "kestrel/engine/asp/spectrum.h"
#include "kestrel/engine/asp/volume_amplifier.h"
#include "kestrel/engine/encoders/encoder.h"
#include "kestrel/foundation/exception_reporting.h"
#include "kestrel/pcm_sample_receiver.h"

namespace {

constexpr float kPreampLimitDb = 20.0f;

ASPManager* g_instance = nullptr;

// Bytes of a little over one second of audio. Formats that no recording has
// are refused before they reach the manager; a damaged one that still comes
// is computed without overflow and kept to a size that can be allocated.
int RingSizeFor(const WAVEFORMATEX& format) {
  constexpr int64_t kMaxRingBytes = 64 << 20;
  // 16-bit stereo at 44100 gives 2 * (16 * 44110 / 8) = 176440 bytes, 40 more than one second.
  const int64_t bytes =
      int64_t{format.nChannels} * (int64_t{format.wBitsPerSample} *
                                   (int64_t{format.nSamplesPerSec} + 10) / 8);
  return static_cast<int>(std::min(bytes, kMaxRingBytes));
}

template <typename T>
scoped_refptr<T> MakeUnit() {
  return scoped_refptr<T>(new T);
}

}  // namespace

// static
ASPManager* ASPManager::GetInstance() {
  if (!g_instance) {
    g_instance = new ASPManager;
    g_instance->AddRef();
  }
  return g_instance;
}

// static
void ASPManager::ReleaseInstance() {
  // The slot is emptied before the release, so a GetInstance call made during destruction does not
  // get the dying manager.
  ASPManager* instance = g_instance;
  g_instance = nullptr;
  if (instance)
    instance->Release();
}

ASPManager::ASPManager()
    : amplifier_(MakeUnit<VolumeAmplifier>()), thread_("ASPManager") {
  // The constructor runs on a host thread; detaching lets the checker bind to the worker when its
  // first task checks it.
  worker_thread_checker_.DetachFromThread();
  // The amplifier stays in the chain for the manager's whole life; no setting removes it.
  AddUnit(amplifier_.get());
}

ASPManager::~ASPManager() {
  {
    base::AutoLock hold(thread_lock_);
    if (thread_started_) {
      // The timer belongs to the worker's loop: stop it there before the
      // loop goes.
      thread_.message_loop()->PostTask(
          FROM_HERE, NewRunnableMethod(this, &ASPManager::StopChunkTimer));
    }
  }
  // Waits for the worker to end, so thread_lock_ must be free here: a task that needed it could
  // otherwise never finish.
  thread_.Stop();
  {
    base::AutoLock hold(records_lock_);
    records_.clear();
  }
  {
    base::AutoLock hold(chain_lock_);
    chain_.clear();
  }
}

float ASPManager::GetPreamp() const {
  base::AutoLock hold(settings_lock_);
  return preamp_;
}

// The unit exists only while the preamp is not 0 dB. It is created or taken out under
// settings_lock_, but the chain changes only after that lock is released, so settings_lock_ and
// chain_lock_ are not nested. A new unit has its gain before it enters the chain.
void ASPManager::SetPreamp(float db) {
  scoped_refptr<Preamp> removed;
  scoped_refptr<Preamp> added;
  {
    base::AutoLock hold(settings_lock_);
    if (db == 0 && preamp_unit_) {
      removed.swap(preamp_unit_);
    } else if (db != 0 && !preamp_unit_) {
      preamp_unit_ = MakeUnit<Preamp>();
      added = preamp_unit_;
    }
    preamp_ = std::clamp(db, -kPreampLimitDb, kPreampLimitDb);
    // The unit limits the sum itself.
    if (preamp_unit_)
      preamp_unit_->SetGain(db + gain_adjust_);
  }
  if (removed)
    RemoveUnit(removed.get());
  if (added)
    AddUnit(added.get());
}

void ASPManager::SetGainAdjust(float db) {
  // Written as a negated range so that NaN is refused as well; exactly 20 or -20 is also refused.
  if (!(db > -kPreampLimitDb && db < kPreampLimitDb))
    return;
  base::AutoLock hold(settings_lock_);
  gain_adjust_ = db;
  if (preamp_unit_)
    preamp_unit_->SetGain(db + preamp_);
}

// Repeating the current state does nothing. Switching off and on makes a new IIREq, so bands set
// on the old one do not carry over.
void ASPManager::EnableEqualizer(bool on) {
  scoped_refptr<IIREq> removed;
  scoped_refptr<IIREq> added;
  {
    base::AutoLock hold(settings_lock_);
    if (on && !equalizer_unit_) {
      equalizer_unit_ = MakeUnit<IIREq>();
      added = equalizer_unit_;
    } else if (!on && equalizer_unit_) {
      removed.swap(equalizer_unit_);
    }
  }
  if (removed)
    RemoveUnit(removed.get());
  if (added)
    AddUnit(added.get());
}

void ASPManager::SetEqualizerBand(int band, float value) {
  base::AutoLock hold(settings_lock_);
  // A value sent while the equaliser is off is dropped, so bands have to be set after enabling.
  if (equalizer_unit_)
    equalizer_unit_->SetBand(band, value);
}

void ASPManager::Reserved(int) {}

void ASPManager::SetSampleReceiver(IUnknown* receiver) {
  sample_receiver_.Set(receiver);
}

void ASPManager::SetAmplifierVolume(int volume) {
  amplifier_->SetVolume(std::max(volume, 100));
}

boost::signals2::connection ASPManager::ConnectSpectrum(
    const SpectrumSignal::slot_type& slot) {
  return spectrum_signal_.connect(slot);
}

// The old recording under the key is ended before the encoder is opened, so it is gone even when
// this returns E_FAIL.
HRESULT ASPManager::StartRecording(const wchar_t* path,
                                   int64_t limit,
                                   IUnknown* listener,
                                   int format,
                                   int key) {
  StopRecording(key);
  scoped_refptr<Encoder> encoder = CreateEncoder(path, format);
  if (!encoder)
    return E_FAIL;
  scoped_refptr<RecordASP> unit(
      new RecordASP(std::move(encoder), limit, listener, key));
  {
    base::AutoLock hold(records_lock_);
    records_[key] = unit;
  }
  AddUnit(unit.get());
  return S_OK;
}

HRESULT ASPManager::StopRecording(int key) {
  scoped_refptr<RecordASP> unit;
  {
    base::AutoLock hold(records_lock_);
    auto it = records_.find(key);
    if (it == records_.end())
      return S_FALSE;
    unit = it->second;
    records_.erase(it);
  }
  RemoveUnit(unit.get());
  // The last reference (here, or the streaming thread's if it is inside the
  // unit right now) finishes the file.
  return S_OK;
}

void ASPManager::AddUnit(ASP* unit) {
  base::AutoLock hold(chain_lock_);
  chain_.push_back(unit);
  // Stable, so units with the same id, such as several recordings, keep the order in which they
  // were added.
  std::stable_sort(
      chain_.begin(), chain_.end(),
      [](const scoped_refptr<ASP>& a, const scoped_refptr<ASP>& b) {
        return a->GetId() < b->GetId();
      });
}

void ASPManager::RemoveUnit(ASP* unit) {
  // Declared before the lock holder and so destroyed after it: if this is the last reference, the
  // unit is deleted with chain_lock_ already free.
  scoped_refptr<ASP> removed;
  base::AutoLock hold(chain_lock_);
  auto it = std::find_if(
      chain_.begin(), chain_.end(),
      [unit](const scoped_refptr<ASP>& entry) { return entry.get() == unit; });
  if (it == chain_.end())
    return;
  removed = *it;
  chain_.erase(it);
}

// Returns a counted reference, which keeps the unit alive after the lock is released. Past the end
// it returns null, which ends the callers' loops.
scoped_refptr<ASP> ASPManager::UnitAt(size_t index) const {
  base::AutoLock hold(chain_lock_);
  return index < chain_.size() ? chain_[index] : nullptr;
}

std::vector<int> ASPManager::GetChainIdsForTesting() const {
  base::AutoLock hold(chain_lock_);
  std::vector<int> ids;
  for (const scoped_refptr<ASP>& unit : chain_)
    ids.push_back(unit->GetId());
  return ids;
}

// Hands out the old counter value: the first filter gets 0 and leaves the counter at 1, so 0 + 1
// == 1 makes it current until the next filter raises the counter to 2.
int ASPManager::TakeFilterGeneration() {
  return filter_counter_.fetch_add(1);
}

bool ASPManager::IsCurrentGeneration(int generation) const {
  return generation + 1 == filter_counter_.load();
}

WAVEFORMATEX ASPManager::format() const {
  base::AutoLock hold(format_lock_);
  return format_;
}

void ASPManager::SetAudioFormat(const WAVEFORMATEX& format) {
  const int size = RingSizeFor(format);
  {
    base::AutoLock hold(format_lock_);
    format_ = format;
    ring_size_ = size;
  }
  // ring_size_ is set even without a ring, because EnablePcmBuffer sizes a new one from it.
  if (auto ring = ring_.Get())
    ring->Resize(size);
}

int ASPManager::ProcessSample(int generation, IMediaSample* sample) {
  if (!sample || !IsCurrentGeneration(generation))
    return 0;
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data)) || !data)
    return 0;
  int length = sample->GetActualDataLength();

  base::AutoLock hold(process_lock_);
  if (generation != last_generation_) {
    // A new graph: the equaliser's history belongs to the old stream.
    scoped_refptr<IIREq> equalizer;
    {
      // Only the pointer is fetched under settings_lock_; Reset runs after it is released.
      base::AutoLock settings(settings_lock_);
      equalizer = equalizer_unit_;
    }
    if (equalizer)
      equalizer->Reset();
    last_generation_ = generation;
  }

  const WAVEFORMATEX stream = format();
  const int rate = static_cast<int>(stream.nSamplesPerSec);
  const int channels = stream.nChannels;
  const int bits = stream.wBitsPerSample;
  // Taken once, so the same receiver is tested and called even if the host sets another one
  // meanwhile.
  GuardedSlot<IUnknown>::Ref receiver = sample_receiver_.Get();
  bool has_units;
  {
    base::AutoLock chain(chain_lock_);
    has_units = !chain_.empty();
  }

  if (has_units || receiver) {
    if (receiver) {
      int out_length = length;
      // Input and output are the same memory, so the receiver works in place.
      static_cast<IPcmSampleReceiver*>(receiver.get())
          ->Process(data, length, data, &out_length, rate, channels, bits,
                    false);
      // The receiver may grow the data, but never past the sample's buffer.
      length = std::clamp(out_length, 0, static_cast<int>(sample->GetSize()));
      sample->SetActualDataLength(length);
    }
    chunk_.Reset();
    // Whole frames of 8-, 16- and 24-bit samples come back from floats
    // unchanged, and every unit fills the chunk itself when it first needs
    // it; so for them the chunk is left empty and, when no unit alters the
    // audio (the amplifier at full volume), the round trip through floats
    // never happens.
    const int frame_bytes = channels * (bits / 8);
    // In 16-bit stereo a frame has 4 bytes: 4096 bytes leave the chunk empty for now, while 4098
    // end in a partial frame and are converted at once.
    const bool exact_through_floats = (bits == 8 || bits == 16 || bits == 24) &&
                                      frame_bytes > 0 &&
                                      length % frame_bytes == 0;
    if (!exact_through_floats)
      chunk_.Assign(data, length, rate, channels, bits, false);
    // UnitAt releases chain_lock_ before Process runs, so the host can add or remove units while
    // one is working.
    for (size_t i = 0;; ++i) {
      scoped_refptr<ASP> unit = UnitAt(i);
      if (!unit)
        break;
      unit->Process(data, &length, rate, channels, bits, false, &chunk_);
    }
    // A buffer the chunk could not hold, or a width that cannot be
    // converted back, passes as it is.
    if (!chunk_.IsEmpty())
      StoreChunk(sample, data, bits);
  }
  // The length is read back from the sample because StoreChunk may have changed it.
  if (auto ring = ring_.Get())
    ring->Write(data, sample->GetActualDataLength());
  CheckNewSegment();
  last_generation_ = generation;
  return 0;
}

// Converts into conversion_ first, so a width that FloatToPcm refuses leaves the sample's data and
// length untouched.
bool ASPManager::StoreChunk(IMediaSample* sample, BYTE* data, int bits) {
  const int count = chunk_.GetSampleCount();
  const size_t bytes = static_cast<size_t>(count) * (bits / 8);
  if (conversion_.size() < bytes)
    conversion_.resize(bytes);
  if (!FloatToPcm(chunk_.GetData(), count, bits, conversion_.data()))
    return false;
  // The chunk may hold more than the sample has room for; the excess is cut off.
  const size_t stored = std::min(
      bytes, static_cast<size_t>(std::max<LONG>(sample->GetSize(), 0)));
  memcpy(data, conversion_.data(), stored);
  sample->SetActualDataLength(static_cast<LONG>(stored));
  return true;
}

// The exchange clears the flag even when the timer runs and needs no help. With the timer stopped,
// one tick is posted, so a segment begun while paused still gets a spectrum. ProcessSample calls
// this after the ring write, so that tick can see the new buffer.
void ASPManager::CheckNewSegment() {
  if (new_segment_.exchange(false) && !timer_running_.load())
    PostToWorker(&ASPManager::OnChunkTimer);
}

void ASPManager::NotifyNewSegment(REFERENCE_TIME start) {
  segment_start_ = start;
  new_segment_ = true;
}

void ASPManager::AttachFilter(IUnknown* renderer_stats) {
  IAMAudioRendererStats* stats = nullptr;
  if (renderer_stats &&
      FAILED(renderer_stats->QueryInterface(
          IID_IAMAudioRendererStats, reinterpret_cast<void**>(&stats)))) {
    stats = nullptr;
  }
  // Set even when null, so a renderer without the interface clears the previous one's entry.
  renderer_stats_.Set(stats);
  if (stats)
    stats->Release();
}

// The generation check keeps a late stop from an old graph from halting its successor's timer.
// graph_running_ is noted even before the thread exists, because EnablePcmBuffer reads it later.
void ASPManager::PostStreamingTask(bool stop, int generation) {
  if (!IsCurrentGeneration(generation))
    return;
  base::AutoLock hold(thread_lock_);
  graph_running_ = !stop;
  if (thread_started_) {
    thread_.message_loop()->PostTask(
        FROM_HERE,
        NewRunnableMethod(this, stop ? &ASPManager::StopChunkTimer
                                     : &ASPManager::StartChunkTimer));
  }
}

void ASPManager::Flush() {
  if (GuardedSlot<IUnknown>::Ref receiver = sample_receiver_.Get())
    static_cast<IPcmSampleReceiver*>(receiver.get())->Flush();
  {
    // Not while a buffer is inside the units.
    base::AutoLock hold(process_lock_);
    for (size_t i = 0;; ++i) {
      scoped_refptr<ASP> unit = UnitAt(i);
      if (!unit)
        break;
      unit->Reset();
    }
  }
  // An emptied ring is below the 4-byte minimum of OnChunkTimer, so later ticks make no spectrum
  // from audio before the flush.
  if (auto ring = ring_.Get())
    ring->Clear();
}

void ASPManager::EnablePcmBuffer(bool on) {
  if (on) {
    // Before any format is set the size is 0 and the ring stores nothing until SetAudioFormat
    // grows it. Ring and spectrum are both in place before the timer task is posted, so its first
    // tick finds them.
    scoped_refptr<ASPBuffer> ring(new ASPBuffer(ring_size_));
    ring_.Set(ring.get());
    scoped_refptr<Spectrum> spectrum(MakeUnit<Spectrum>());
    spectrum_.Set(spectrum.get());
    base::AutoLock hold(thread_lock_);
    if (!thread_started_) {
      thread_started_ = thread_.Start();
      if (!thread_started_)
        return;
    } else if (!graph_running_) {
      return;
    }
    // The first enabling starts the timer; a later one restarts it when the
    // graph runs, so the spectrum does not freeze after off and on again.
    thread_.message_loop()->PostTask(
        FROM_HERE, NewRunnableMethod(this, &ASPManager::StartChunkTimer));
    return;
  }
  // The stop is only posted, so a tick may still come after the slots are emptied; it finds them
  // null and returns. The thread itself keeps running for a later enabling.
  PostToWorker(&ASPManager::StopChunkTimer);
  spectrum_.Set(nullptr);
  ring_.Set(nullptr);
}

bool ASPManager::IsWorkerThreadStarted() const {
  base::AutoLock hold(thread_lock_);
  return thread_started_;
}

bool ASPManager::PostToWorker(void (ASPManager::*method)()) {
  base::AutoLock hold(thread_lock_);
  if (!thread_started_)
    return false;
  thread_.message_loop()->PostTask(FROM_HERE, NewRunnableMethod(this, method));
  return true;
}

bool ASPManager::PostTaskToWorkerForTesting(Task* task) {
  base::AutoLock hold(thread_lock_);
  if (!thread_started_) {
    // The task is owned here once passed in, so it is deleted when there is no loop to take it.
    delete task;
    return false;
  }
  thread_.message_loop()->PostTask(FROM_HERE, task);
  return true;
}

void ASPManager::StartChunkTimer() {
  DCHECK_CALLED_ON_VALID_THREAD(worker_thread_checker_);
  // Restarting a running timer begins a new 40 ms interval, so repeated starts do not add ticks.
  if (chunk_timer_.IsRunning())
    chunk_timer_.Stop();
  chunk_timer_.Start(FROM_HERE,
                     base::TimeDelta::FromMilliseconds(kChunkTimerMs), this,
                     &ASPManager::OnChunkTimer);
  timer_running_ = true;
}

void ASPManager::StopChunkTimer() {
  DCHECK_CALLED_ON_VALID_THREAD(worker_thread_checker_);
  if (chunk_timer_.IsRunning())
    chunk_timer_.Stop();
  timer_running_ = false;
}

void ASPManager::OnChunkTimer() {
  DCHECK_CALLED_ON_VALID_THREAD(worker_thread_checker_);
  // A failing spectrum listener must not end the thread.
  try {
    GuardedSlot<ASPBuffer>::Ref ring = ring_.Get();
    // The generation test skips the time between a new filter's creation and its first buffer,
    // when the ring still holds the old graph's audio.
    if (!ring || ring->stored_bytes() < 4 ||
        !IsCurrentGeneration(last_generation_)) {
      return;
    }
    DWORD fullness = kDefaultFullness;
    if (GuardedSlot<IAMAudioRendererStats>::Ref stats = renderer_stats_.Get()) {
      DWORD value = 0;
      DWORD unused = 0;
      if (stats->GetStatParam(AM_AUDREND_STAT_PARAM_BUFFERFULLNESS, &value,
                              &unused) == S_OK) {
        fullness = value;
      }
    }
    // With 16-bit stereo at 44100 and a fullness of 10, n below is 2 * (44100 * 10 / 100 * 16 / 8)
    // = 17640 bytes, a tenth of a second.
    const WAVEFORMATEX stream = format();
    // The bytes between the newest processed audio and what the renderer
    // plays now.
    const uint32_t n = stream.nChannels * (stream.nSamplesPerSec * fullness /
                                           100 * stream.wBitsPerSample / 8);
    // The ring must hold more than the renderer still has queued; otherwise the audio playing now
    // is not in it yet.
    if (n >= static_cast<uint32_t>(ring->stored_bytes()))
      return;
    spectrum_bytes_.resize(n);
    const int copied =
        ring->ReadLatest(static_cast<int>(n), spectrum_bytes_.data());
    GuardedSlot<Spectrum>::Ref spectrum = spectrum_.Get();
    if (!spectrum)
      return;
    // The oldest of the copied frames are the ones leaving the renderer.
    int m = std::min(stream.wBitsPerSample * 512 * stream.nChannels, copied);
    // bits * 512 * channels bytes are 4096 frames whatever the format; 16-bit stereo takes the
    // first 16384 of the 17640 bytes above. With a fullness of 0 nothing was copied, and the tick
    // ends here.
    if (m <= 0)
      return;
    spectrum_chunk_.Reset();
    if (spectrum->Process(spectrum_bytes_.data(), &m,
                          static_cast<int>(stream.nSamplesPerSec),
                          stream.nChannels, stream.wBitsPerSample, false,
                          &spectrum_chunk_) != ASP::kProcessed) {
      return;
    }
    // Listeners run on the worker thread, while the local reference keeps the spectrum unit alive
    // even if the host disables the buffer.
    spectrum_signal_(spectrum->magnitudes(), spectrum->magnitude_count());
  } catch (const std::exception& caught) {
    CreateExceptionRecord(caught);
  } catch (...) {
  }
}

int ASPManager::RingStoredBytesForTesting() const {
  GuardedSlot<ASPBuffer>::Ref ring = ring_.Get();
  return ring ? ring->stored_bytes() : 0;
}

int ASPManager::RingCapacityForTesting() const {
  GuardedSlot<ASPBuffer>::Ref ring = ring_.Get();
  // -1 tells a missing ring from one with a capacity of 0.
  return ring ? ring->capacity_bytes() : -1;
}

bool ASPManager::HasSpectrumUnitForTesting() const {
  return static_cast<bool>(spectrum_.Get());
}

bool ASPManager::HasRendererStatsForTesting() const {
  return static_cast<bool>(renderer_stats_.Get());
}
